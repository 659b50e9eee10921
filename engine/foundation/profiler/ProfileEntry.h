#pragma once

#include "foundation/core/String.h"

namespace Wm3
{

// One named statistic of a profile node: the minimum, maximum, sum and count of
// the samples (seconds) added to it.
class ProfileEntry
{
public:
    explicit ProfileEntry(const String& name);

    // Nothing while sampling is suspended.
    void AddSample(double seconds);
    // Adds the other entry's samples to this one's; an entry without samples adds
    // nothing.
    void Merge(const ProfileEntry& other);

    const String& GetName() const { return mName; }
    bool HasSamples() const { return mHasSamples; }
    double GetMinimum() const { return mMinimum; }
    double GetMaximum() const { return mMaximum; }
    double GetSum() const { return mSum; }
    int GetCount() const { return mCount; }

    // The process-wide switch that makes every AddSample do nothing while it is
    // set. It starts clear; the engine never sets it.
    static void SetSamplingSuspended(bool suspended) { sSamplingSuspended = suspended; }

private:
    void Add(double minimum, double maximum, double sum, int count);

    String mName;
    bool mHasSamples = false;
    double mMinimum = 0.0;
    double mMaximum = 0.0;
    double mSum = 0.0;
    int mCount = 0;

    static inline bool sSamplingSuspended = false;
};

}
