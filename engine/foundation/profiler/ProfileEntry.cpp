/*
 * Keeps minimum, maximum, sum and count; AddSample and Merge both go through Add.
 */
#include "foundation/profiler/ProfileEntry.h"

namespace Wm3
{

ProfileEntry::ProfileEntry(const String& name)
    : mName(name)
{
}

void ProfileEntry::AddSample(double seconds)
{
    if (!sSamplingSuspended)
    {
        Add(seconds, seconds, seconds, 1);
    }
}

void ProfileEntry::Merge(const ProfileEntry& other)
{
    if (other.mHasSamples)
    {
        Add(other.mMinimum, other.mMaximum, other.mSum, other.mCount);
    }
}

void ProfileEntry::Add(double minimum, double maximum, double sum, int count)
{
    // The first contribution is copied, so the initial zero minimum never takes part in a
    // comparison.
    if (!mHasSamples)
    {
        mHasSamples = true;
        mMinimum = minimum;
        mMaximum = maximum;
        mSum = sum;
        mCount = count;
        return;
    }
    // For example, minimum 0.2 with 0.5 added stays 0.2.
    mMinimum = minimum < mMinimum ? minimum : mMinimum;
    mMaximum = maximum > mMaximum ? maximum : mMaximum;
    mSum += sum;
    mCount += count;
}

}
