/*
 * Answers a step from stamped positions kept in insertion order: the exact entry's position, a
 * blend between the latest entry before the step and its list neighbour, or a boundary entry's
 * position when the step lies outside them.
 */
#include "scene/camera/TimeTracker.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/math/Containment.h"

namespace Wm3
{

void TimeTracker::Append(int timeStamp, const Vector3f& position)
{
    mEntries.Append(Entry{timeStamp, position});
}

bool TimeTracker::GetPosition(int step, Vector3f& position) const
{
    const int quantity = mEntries.GetQuantity();
    if (quantity == 0)
    {
        return false;
    }
    int before = -1;
    int earliest = 0;
    for (int i = 0; i < quantity; ++i)
    {
        const int stamp = mEntries[i].mTimeStamp;
        if (stamp == step)
        {
            position = mEntries[i].mPosition;
            return true;
        }
        // The >= keeps the later of entries sharing the latest stamp below the step.
        if (stamp < step && (before < 0 || stamp >= mEntries[before].mTimeStamp))
        {
            before = i;
        }
        if (stamp < mEntries[earliest].mTimeStamp)
        {
            earliest = i;
        }
    }
    if (before < 0)
    {
        position = mEntries[earliest].mPosition;
        return true;
    }
    const Entry& last = mEntries[before];
    // The neighbour in list order, wrapping to entry 0, not a search for the next larger stamp.
    const Entry& next = mEntries[(before + 1) % quantity];
    if (next.mTimeStamp < step)
    {
        LogWarning("Time Tracker Warning: Requested time stamp which occured later as the last saved one.");
        position = last.mPosition;
        return true;
    }
    // Here last < step < next: no entry has the step's stamp.
    const double span = static_cast<double>(next.mTimeStamp) - last.mTimeStamp;
    // The span is positive, since next lies after the step. Stamps 100 and 200 with step 150 give
    // 50 / 100 = 0.5.
    const auto weight = static_cast<float>((static_cast<double>(step) - last.mTimeStamp) / span);
    position = BlendPoints(next.mPosition, last.mPosition, weight);
    return true;
}

}
