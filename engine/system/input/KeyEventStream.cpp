/*
 * Loads, saves and sizes a recorded input stream. Load rebuilds each event's and entry's absolute
 * time as the running sum of the stored deltas, and Save writes only the deltas back. GetEndTime
 * compares the last recorded event with the last entry. Load empties both lists before it reads,
 * and it leaves them empty when a count cannot be backed by data, so a failed load never leaves
 * part of a stream.
 */
#include "system/input/KeyEventStream.h"

#include "foundation/objectfile/Stream.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(KeyEventStream, Object, "Wm3.KeyEventStream");
WM3_IMPLEMENT_FACTORY(KeyEventStream);

namespace
{

// Times are sums of deltas from a file: they wrap rather than overflow.
std::int32_t AddDelta(std::int32_t time, std::int32_t delta)
{
    // Unsigned addition defines the wrap: a time of 2147483647 plus a delta of 1 gives
    // -2147483648, where signed addition would be undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time) + static_cast<std::uint32_t>(delta));
}

}

KeyEventStream::KeyEventStream()
    : mLock(System::CreateCriticalSection())
{
}

KeyEventStream::~KeyEventStream()
{
    System::DeleteCriticalSection(mLock);
}

std::int32_t KeyEventStream::GetEndTime() const
{
    std::int32_t end = 0;
    if (mRecordedCount >= 1 && mEvents.GetQuantity() > 0)
    {
        // The recorded count may exceed the list's length, so the index is clamped: with 5
        // recorded and 3 events, event 2's time is used.
        end = mEvents[std::min(mRecordedCount, mEvents.GetQuantity()) - 1].mTime;
    }
    if (mEntries.GetQuantity() > 0 && mEntries[mEntries.GetQuantity() - 1].mTime > end)
    {
        end = mEntries[mEntries.GetQuantity() - 1].mTime;
    }
    return end;
}

void KeyEventStream::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    mEvents.SetQuantity(0);
    mEntries.SetQuantity(0);
    mRecordedCount = 0;
    int eventCount = 0;
    // The 12 is the bytes per event on disk (three int32s); entries are checked at 8 each and
    // their blocks at 1 per byte.
    if (!stream.ReadCount(eventCount, 12) || !stream.ReserveAllocation(eventCount, sizeof(KeyEventStreamEvent)))
    {
        return;
    }
    mEvents.SetQuantity(eventCount);
    for (int i = 0; i < eventCount; ++i)
    {
        KeyEventStreamEvent& event = mEvents[i];
        stream.Read4(event.mDelta);
        // The first delta is taken as the time itself: deltas 5, 3 and 2 give times 5, 8 and 10.
        event.mTime = i == 0 ? event.mDelta : AddDelta(mEvents[i - 1].mTime, event.mDelta);
        stream.Read4(event.mPayload0);
        stream.Read4(event.mPayload1);
    }
    int entryCount = 0;
    if (!stream.ReadCount(entryCount, 8) || !stream.ReserveAllocation(entryCount, sizeof(KeyEventStreamEntry)))
    {
        mEvents.SetQuantity(0);
        return;
    }
    mEntries.SetQuantity(entryCount);
    for (int i = 0; i < entryCount; ++i)
    {
        KeyEventStreamEntry& entry = mEntries[i];
        stream.Read4(entry.mDelta);
        entry.mTime = i == 0 ? entry.mDelta : AddDelta(mEntries[i - 1].mTime, entry.mDelta);
        int byteCount = 0;
        if (!stream.ReadCount(byteCount, 1) || !stream.ReserveAllocation(byteCount, 1))
        {
            mEvents.SetQuantity(0);
            mEntries.SetQuantity(0);
            return;
        }
        entry.mBytes.SetQuantity(byteCount);
        stream.ReadCharArray(byteCount, reinterpret_cast<char*>(entry.mBytes.GetArray()));
    }
    // This is set only after everything has been read, so each early return leaves the count at 0.
    mRecordedCount = eventCount;
}

void KeyEventStream::Save(Stream& stream) const
{
    Object::Save(stream);
    // Times are not written, because Load rebuilds them from the deltas.
    stream.Write4(static_cast<std::int32_t>(mEvents.GetQuantity()));
    for (int i = 0; i < mEvents.GetQuantity(); ++i)
    {
        stream.Write4(mEvents[i].mDelta);
        stream.Write4(mEvents[i].mPayload0);
        stream.Write4(mEvents[i].mPayload1);
    }
    stream.Write4(static_cast<std::int32_t>(mEntries.GetQuantity()));
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        const KeyEventStreamEntry& entry = mEntries[i];
        stream.Write4(entry.mDelta);
        stream.Write4(static_cast<std::int32_t>(entry.mBytes.GetQuantity()));
        for (int j = 0; j < entry.mBytes.GetQuantity(); ++j)
        {
            stream.WriteChar(static_cast<char>(entry.mBytes[j]));
        }
    }
}

int KeyEventStream::GetMemorySize() const
{
    return Object::GetMemorySize() + 68 + 16 * mEvents.GetQuantity();
}

int KeyEventStream::GetDiskSize(const StreamVersion& version) const
{
    // This is 8 for the two counts plus 12 per event; each entry adds 4 for its delta, 4 for its
    // byte count and then its bytes.
    int size = Object::GetDiskSize(version) + 8 + 12 * mEvents.GetQuantity();
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        size += 8 + mEntries[i].mBytes.GetQuantity();
    }
    return size;
}

}
