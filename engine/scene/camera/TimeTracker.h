#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Vector3f.h"

namespace Wm3
{

// The recorded course of a replayed object: positions stamped with the simulation
// step they were taken at (100 steps a second), in the order they were added. The
// application fills it; the replay camera controller asks it where the object was
// at each step.
class TimeTracker
{
public:
    void Append(int timeStamp, const Vector3f& position);
    int GetQuantity() const { return mEntries.GetQuantity(); }

    // False, leaving the position alone, without entries. The position of an entry
    // stamped with the step; else, with e the last of the entries stamped latest
    // before the step and n the entry after it (the first after the last): between
    // them by w = (step - e) / (n - e) when n is at or after the step, e's position
    // when n lies before the step, which logs "Time Tracker Warning: Requested time
    // stamp which occured later as the last saved one." as a warning. A step before
    // every entry gets the first of the entries stamped earliest.
    bool GetPosition(int step, Vector3f& position) const;

private:
    struct Entry
    {
        int mTimeStamp;
        Vector3f mPosition;
    };

    Array<Entry> mEntries{0, 64};
};

}
