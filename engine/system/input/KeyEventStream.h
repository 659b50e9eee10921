#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/application/System.h"

#include <cstdint>

namespace Wm3
{

// A recorded fixed-size event. Only the delta is stored: the time is rebuilt as
// the running sum of the deltas when a stream loads.
struct KeyEventStreamEvent
{
    // Time since the previous event; the first event's is its time.
    std::int32_t mDelta = 0;
    std::int32_t mTime = 0;
    std::int32_t mPayload0 = 0;
    float mPayload1 = 0.0f;
};

// A recorded block of bytes, on a time line of its own (its delta refers to the
// previous entry, never to an event).
struct KeyEventStreamEntry
{
    std::int32_t mDelta = 0;
    std::int32_t mTime = 0;
    Array<unsigned char> mBytes{0, 1};
};

// A recorded sequence of timed input ("Wm3.KeyEventStream"): fixed-size events
// and byte-block entries in time order. The recorder and the replayer belong to
// the game, which also gives the payloads and bytes their meaning; time units are
// the recorder's. After the Object part an object file holds (int32 little-endian
// unless said otherwise):
//
//   n           the number of events
//   n events    delta, payload0, payload1 (the float's bits)
//   m           the number of entries
//   m entries   delta, byte count k, then k bytes
//
// A loaded stream counts every event read as recorded. The file is outside input:
// a count that the remaining data cannot hold fails the load, and the stream is
// left empty.
class KeyEventStream : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    KeyEventStream();
    ~KeyEventStream() override;

    Array<KeyEventStreamEvent>& GetEvents() { return mEvents; }
    const Array<KeyEventStreamEvent>& GetEvents() const { return mEvents; }
    Array<KeyEventStreamEntry>& GetEntries() { return mEntries; }
    const Array<KeyEventStreamEntry>& GetEntries() const { return mEntries; }
    // How many of the events count as recorded.
    std::int32_t GetRecordedCount() const { return mRecordedCount; }
    void SetRecordedCount(std::int32_t count) { mRecordedCount = count; }
    // The recorder and the replayer hold it while they change or read the lists.
    CriticalSection* GetCriticalSection() const { return mLock; }

    // The later of the last recorded event's time and the last entry's time; 0
    // when nothing is recorded.
    std::int32_t GetEndTime() const;

    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Object's + 68 + 16 per event; the entries are not counted.
    int GetMemorySize() const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    Array<KeyEventStreamEvent> mEvents{0, 1};
    Array<KeyEventStreamEntry> mEntries{0, 1};
    std::int32_t mRecordedCount = 0;
    CriticalSection* mLock;
};
WM3_REGISTER_CLASS(KeyEventStream);

}
