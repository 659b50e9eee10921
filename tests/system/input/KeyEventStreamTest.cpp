/*
 * Checks saving and loading of KeyEventStream. The stream holds a list of events, each a time
 * delta and two payloads, and a list of entries, each a time delta and a run of bytes. The stream
 * is saved to an in-memory object file, its own bytes are cut out and compared byte for byte, and
 * the file is loaded back through Stream::Load and Link. On load, each list rebuilds its absolute
 * times as a running sum of its own deltas and ignores any saved time. The end time is the later
 * of the last recorded event's time and the last entry's time. Corrupt counts must fail the load
 * with a log line.
 */
#include "system/input/KeyEventStream.h"

#include "EngineClasses.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"
#include "support/LogCapture.h"
#include "support/SavedObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using Wm3::KeyEventStream;
using Wm3::KeyEventStreamEntry;
using Wm3::KeyEventStreamEvent;
using Wm3::SmartPointer;

namespace
{

// Leaves mTime at its default, since the saved form holds only the delta and loading recomputes
// the time.
KeyEventStreamEvent Event(std::int32_t delta, std::int32_t payload0, float payload1)
{
    KeyEventStreamEvent event;
    event.mDelta = delta;
    event.mPayload0 = payload0;
    event.mPayload1 = payload1;
    return event;
}

KeyEventStreamEntry Entry(std::int32_t delta, std::vector<unsigned char> bytes)
{
    KeyEventStreamEntry entry;
    entry.mDelta = delta;
    for (unsigned char byte : bytes)
    {
        entry.mBytes.Append(byte);
    }
    return entry;
}

// The stream's bytes after the Object part, which an unnamed stream ends at the
// object's id.
std::vector<char> OwnBytes(const std::vector<char>& file, KeyEventStream& stream)
{
    // One default version is used for both sizes, so their difference is only the stream's own
    // fields.
    const Wm3::StreamVersion version;
    // The stream's own share of the disk size: the whole size less what Object::GetDiskSize
    // counts.
    const int own = stream.GetDiskSize(version) - stream.Wm3::Object::GetDiskSize(version);
    // Nothing follows the stream's own fields but the instance-attribute count.
    return std::vector<char>(file.end() - 4 - own, file.end() - 4);
}

// Loads the single object of an object file; null when the load fails.
SmartPointer<KeyEventStream> Load(const std::vector<char>& file)
{
    Wm3::Stream stream;
    // Link resolves references between the loaded objects; a failure in either step gives null.
    if (!stream.Load(file.data(), static_cast<int>(file.size())) || !stream.Link(nullptr))
    {
        return nullptr;
    }
    // The cast gives null when the first object is not a KeyEventStream, so callers check the
    // result before use.
    return Wm3::DynamicCast<KeyEventStream>(stream.GetObjectAt(0));
}

}

TEST(KeyEventStreamTest, ANewStreamHasNothingRecorded)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEventStream> stream(new KeyEventStream);
    const Wm3::StreamVersion version;
    EXPECT_EQ(stream->GetEndTime(), 0);
    EXPECT_EQ(stream->GetMemorySize(), stream->Wm3::Object::GetMemorySize() + 68);
    // An empty stream adds 8 bytes on disk: the two list counts, both 0, as the next check shows.
    EXPECT_EQ(stream->GetDiskSize(version), stream->Wm3::Object::GetDiskSize(version) + 8);
    const std::vector<char> file = TestSupport::SaveObject(stream);
    EXPECT_EQ(OwnBytes(file, *stream), std::vector<char>(8, 0));
}

TEST(KeyEventStreamTest, EndTimeIsTheLaterOfTheRecordedEventsAndTheEntries)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEventStream> stream(new KeyEventStream);
    for (std::int32_t delta : {10, 5, 0})
    {
        stream->GetEvents().Append(Event(delta, 1, 0.5f));
    }
    SmartPointer<KeyEventStream> loaded = Load(TestSupport::SaveObject(stream));
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetEvents().GetQuantity(), 3);
    EXPECT_EQ(loaded->GetEvents()[0].mTime, 10);
    // Times are running sums of the deltas: 10, then 10 + 5 = 15, then 15 + 0 = 15. A zero delta
    // repeats the previous time.
    EXPECT_EQ(loaded->GetEvents()[1].mTime, 15);
    EXPECT_EQ(loaded->GetEvents()[2].mTime, 15);
    EXPECT_EQ(loaded->GetRecordedCount(), 3);
    // All three events are recorded and there are no entries, so the end time is the last event's
    // 15.
    EXPECT_EQ(loaded->GetEndTime(), 15);

    stream->GetEntries().Append(Entry(7, {1}));
    stream->GetEntries().Append(Entry(20, {}));
    loaded = Load(TestSupport::SaveObject(stream));
    ASSERT_NE(loaded.Get(), nullptr);
    // Entry times are summed on their own, not continued from the events: 7, then 7 + 20 = 27,
    // rather than 15 + 7 + 20. The end time takes the later value, 27.
    EXPECT_EQ(loaded->GetEntries()[1].mTime, 27);
    EXPECT_EQ(loaded->GetEndTime(), 27);

    // Only the recorded events count.
    loaded->GetEntries().SetQuantity(0);
    // The recorded count limits which events count. With 1, only the first event's time, 10,
    // counts; with 0, the end time falls to 0.
    loaded->SetRecordedCount(1);
    EXPECT_EQ(loaded->GetEndTime(), 10);
    loaded->SetRecordedCount(0);
    EXPECT_EQ(loaded->GetEndTime(), 0);
}

TEST(KeyEventStreamTest, SavingAndLoadingKeepsDeltasPayloadsAndBytes)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEventStream> stream(new KeyEventStream);
    stream->SetName("replay");
    KeyEventStreamEvent stale = Event(4, -7, -1.25f);
    // A stale time that must not survive the round trip, since only deltas are written.
    stale.mTime = 999;
    stream->GetEvents().Append(stale);
    stream->GetEvents().Append(Event(6, 0x12345678, 3.5f));
    stream->GetEntries().Append(Entry(3, {0x00, 0xFF, 0x80}));
    stream->GetEntries().Append(Entry(2, {}));

    const std::vector<char> file = TestSupport::SaveObject(stream);
    // The event count, each event's delta, payload0 (at 8 for the first) and
    // payload1's bits (at 12), the entry count, each entry's delta, byte count and
    // bytes; little-endian.
    const std::vector<unsigned char> expected = {
        2, 0, 0, 0,
        4, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xA0, 0xBF,
        6, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x60, 0x40,
        2, 0, 0, 0,
        3, 0, 0, 0, 3, 0, 0, 0, 0x00, 0xFF, 0x80,
        2, 0, 0, 0, 0, 0, 0, 0,
    };
    // Each event takes 12 bytes and each entry 8 plus its bytes. This stream's own part is
    // therefore 4 + 24 + 4 + (8 + 3) + 8 = 51 bytes, and the stale time appears nowhere in it.
    EXPECT_EQ(OwnBytes(file, *stream), std::vector<char>(expected.begin(), expected.end()));

    const SmartPointer<KeyEventStream> loaded = Load(file);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetName(), Wm3::String("replay"));
    ASSERT_EQ(loaded->GetEvents().GetQuantity(), 2);
    EXPECT_EQ(loaded->GetEvents()[0].mDelta, 4);
    // Times are rebuilt from the deltas: 4, then 4 + 6 = 10 for the events, and 3, then 3 + 2 = 5
    // for the entries.
    EXPECT_EQ(loaded->GetEvents()[0].mTime, 4);
    EXPECT_EQ(loaded->GetEvents()[0].mPayload0, -7);
    EXPECT_EQ(loaded->GetEvents()[0].mPayload1, -1.25f);
    EXPECT_EQ(loaded->GetEvents()[1].mTime, 10);
    EXPECT_EQ(loaded->GetEvents()[1].mPayload0, 0x12345678);
    ASSERT_EQ(loaded->GetEntries().GetQuantity(), 2);
    EXPECT_EQ(loaded->GetEntries()[0].mBytes.GetQuantity(), 3);
    EXPECT_EQ(loaded->GetEntries()[0].mBytes[1], 0xFF);
    EXPECT_EQ(loaded->GetEntries()[1].mBytes.GetQuantity(), 0);
    EXPECT_EQ(loaded->GetEntries()[1].mTime, 5);
    EXPECT_EQ(loaded->GetDiskSize(Wm3::StreamVersion()), stream->GetDiskSize(Wm3::StreamVersion()));
    EXPECT_EQ(loaded->GetMemorySize(), loaded->Wm3::Object::GetMemorySize() + 68 + 32);
}

TEST(KeyEventStreamTest, CountsTheDataCannotHoldFailTheLoad)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEventStream> stream(new KeyEventStream);
    stream->GetEvents().Append(Event(1, 2, 3.0f));
    stream->GetEntries().Append(Entry(1, {7, 8}));
    const std::vector<char> file = TestSupport::SaveObject(stream);
    // Offsets of the counts from the end: the instance-attribute count, the entry
    // (delta, count, 2 bytes), the entry count, the event and the event count.
    const std::size_t byteCount = file.size() - 4 - 2 - 4;
    const std::size_t entryCount = byteCount - 4 - 4;
    const std::size_t eventCount = entryCount - 12 - 4;
    struct Case
    {
        std::size_t offset;
        std::int32_t value;
    };
    // Each case makes one count either negative or too large for the data left after it. Whichever
    // count is bad, the load gives null and logs "exceeds the data".
    for (const Case& c : {Case{eventCount, 0x10000000}, Case{eventCount, -1}, Case{entryCount, 1 << 30},
             Case{entryCount, -5}, Case{byteCount, 0x7FFFFFFF}, Case{byteCount, -2}})
    {
        std::vector<char> corrupt = file;
        std::memcpy(corrupt.data() + c.offset, &c.value, 4);
        TestSupport::LogCapture capture;
        EXPECT_EQ(Load(corrupt).Get(), nullptr) << c.offset << " " << c.value;
        EXPECT_THAT(capture.Messages(), testing::Contains(testing::HasSubstr("exceeds the data")));
    }
}

TEST(KeyEventStreamTest, TimesWrapInsteadOfOverflowing)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEventStream> stream(new KeyEventStream);
    stream->GetEvents().Append(Event(0x7FFFFFFF, 0, 0.0f));
    stream->GetEvents().Append(Event(1, 0, 0.0f));
    const SmartPointer<KeyEventStream> loaded = Load(TestSupport::SaveObject(stream));
    ASSERT_NE(loaded.Get(), nullptr);
    // The second time is 0x7FFFFFFF + 1, which comes back as the lowest int32 value.
    EXPECT_EQ(loaded->GetEvents()[1].mTime, std::int32_t(0x80000000u));
}
