/*
 * Tests vertex and index buffers. Copying one stream between vertex buffers runs its checks in a
 * fixed order and logs one reason for each failure. Whole-buffer copies and maps try every stream,
 * a copy can be limited to the active vertices, and a stream can be mapped by element name. Index
 * copies move data between widths, memory buffers save records that are checked for fit on load,
 * and shared buffers save as external references. FakeVertexBuffer and FakeIndexBuffer let a test
 * make locks fail, pointers vanish or a source be write-only. LogCapture collects each message as
 * "|" plus the operation name, a colon and the reason.
 */
#include "scene/vertexdata/MemoryVertexBuffer.h"

#include "FakeIndexBuffer.h"
#include "FakeVertexBuffer.h"
#include "ObjectFiles.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/MemoryIndexBuffer.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Elements as (semantic, type, index, usage).
SmartPointer<VertexDeclaration> Layout(const std::vector<std::vector<int>>& elements)
{
    // The declaration is returned through a SmartPointer so the buffers built on it can share it.
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    for (const std::vector<int>& e : elements)
    {
        // Each element is named "s" plus its semantic number, so two elements of one semantic
        // share a name. A failed AddElement is reported but does not stop the test.
        EXPECT_TRUE(declaration->AddElement(e[0], e[1], e[2], e[3], String("s") + String(std::to_string(e[0]).c_str())));
    }
    return declaration;
}

// The bytes of a stream.
std::vector<unsigned char> StreamBytes(VertexBuffer& buffer, int semantic, int index)
{
    const unsigned char* data = buffer.GetStreamPointer(semantic, index, 0);
    // A missing stream gives an empty vector, so comparing against an absent stream compares empty
    // contents.
    if (!data)
    {
        return {};
    }
    // The whole stream is taken, stride times maximum quantity, not just the active vertices.
    const int bytes = buffer.GetStreamStride(semantic, index) * buffer.GetMaxQuantity();
    return std::vector<unsigned char>(data, data + bytes);
}

// Fills every stream with bytes counting up from the first.
void Fill(VertexBuffer& buffer, unsigned char first)
{
    const VertexDeclaration* declaration = buffer.GetDeclaration();
    // The loop walks declaration elements, not streams, so two elements of one semantic and index
    // fill the same stream twice with the same bytes.
    for (int k = 0; k < declaration->GetElementQuantity(); ++k)
    {
        const int semantic = declaration->GetElementSemantic(k);
        const int index = declaration->GetElementSemanticIndex(k);
        unsigned char* data = buffer.GetStreamPointer(semantic, index, 0);
        const int bytes = buffer.GetStreamStride(semantic, index) * buffer.GetMaxQuantity();
        for (int b = 0; b < bytes; ++b)
        {
            // The cast wraps at 256: with first 100, byte 156 holds 0.
            data[b] = static_cast<unsigned char>(first + b);
        }
    }
}

}

TEST(VertexBufferTest, StreamCopiesCheckInOrderAndSayWhy)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> sourceLayout;
        std::vector<std::vector<int>> destinationLayout;
        int sourceMax;
        int sourceActive;
        // Runs after both buffers are filled and before the copy, to put a fake into its failing
        // state.
        void (*arrange)(FakeVertexBuffer& source, FakeVertexBuffer& destination);
        bool force;
        bool answer;
        bool copied;
        std::string message;
    };
    const auto none = [](FakeVertexBuffer&, FakeVertexBuffer&) {};
    // The rows show the order of the checks: quantities before usage, the source's usage before
    // the destination's, types before locks, and locks before pointers. Force gets past a static
    // destination but not mismatched quantities. A source without the stream returns true and
    // copies nothing.
    const std::vector<Case> cases = {
        {"a plain copy", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 4, none, false, true, true, ""},
        {"max quantities differ", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 5, 5, none, true, false, false,
            "buffer max quantities differ"},
        {"active quantities differ", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 3, none, true, false, false,
            "buffer active quantities differ"},
        {"the source lacks the stream", {{3, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 4, none, false, true, false, ""},
        {"write-only source of usage 2", {{0, 2, 0, 2}}, {{0, 2, 0, 2}}, 4, 4,
            [](FakeVertexBuffer& source, FakeVertexBuffer&) { source.mWriteOnly = true; }, false, false, false,
            "can not read from write-only or static buffer"},
        {"write-only source of usage 0", {{0, 2, 0, 0}}, {{0, 2, 0, 2}}, 4, 4,
            [](FakeVertexBuffer& source, FakeVertexBuffer&) { source.mWriteOnly = true; }, false, true, true, ""},
        {"static destination after initialization", {{0, 2, 0, 0}}, {{0, 2, 0, 3}}, 4, 4,
            [](FakeVertexBuffer&, FakeVertexBuffer& destination) { destination.EndInitialization(); }, false, false,
            false, "static streams can not be written outside initialization"},
        {"static destination after initialization, forced", {{0, 2, 0, 0}}, {{0, 2, 0, 3}}, 4, 4,
            [](FakeVertexBuffer&, FakeVertexBuffer& destination) { destination.EndInitialization(); }, true, true,
            true, ""},
        {"static destination in initialization", {{0, 2, 0, 0}}, {{0, 2, 0, 3}}, 4, 4, none, false, true, true, ""},
        {"write-only source into a static destination: the source is named first", {{0, 2, 0, 2}},
            {{0, 2, 0, 3}}, 4, 4,
            [](FakeVertexBuffer& source, FakeVertexBuffer& destination) {
                source.mWriteOnly = true;
                destination.EndInitialization();
            },
            false, false, false, "can not read from write-only or static buffer"},
        {"types differ", {{0, 2, 0, 0}}, {{0, 3, 0, 0}}, 4, 4, none, false, false, false, "types differ"},
        {"the destination lacks the stream", {{0, 2, 0, 0}}, {{3, 2, 0, 0}}, 4, 4, none, false, false, false,
            "types differ"},
        {"the source does not lock", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 4,
            [](FakeVertexBuffer& source, FakeVertexBuffer&) { source.mLocksFail = true; }, false, false, false,
            "source stream could not be locked"},
        {"the destination does not lock", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 4,
            [](FakeVertexBuffer&, FakeVertexBuffer& destination) { destination.mLocksFail = true; }, false, false,
            false, "destination stream could not be locked"},
        {"no source pointer", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 4,
            [](FakeVertexBuffer& source, FakeVertexBuffer&) { source.mNoPointers = true; }, false, false, false,
            "no source stream pointer"},
        {"no destination pointer", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}, 4, 4,
            [](FakeVertexBuffer&, FakeVertexBuffer& destination) { destination.mNoPointers = true; }, false, false,
            false, "no destination stream pointer"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // The destination always has a maximum of 4, so a source maximum of 5 makes the quantities
        // differ.
        SmartPointer<FakeVertexBuffer> source(new FakeVertexBuffer(Layout(entry.sourceLayout), entry.sourceMax));
        SmartPointer<FakeVertexBuffer> destination(new FakeVertexBuffer(Layout(entry.destinationLayout), 4));
        source->SetActiveQuantity(entry.sourceActive);
        // The different fill starts make any copy show up in the destination's bytes.
        Fill(*source, 1);
        Fill(*destination, 100);
        // The destination's stream is taken before arrange runs, while its pointers still work.
        const std::vector<unsigned char> before = StreamBytes(*destination, 0, 0);
        entry.arrange(*source, *destination);
        // An empty message means no line may be logged; otherwise exactly one line is expected,
        // named after the operation.
        const auto expected = [&entry](const std::string& operation) {
            return entry.message.empty() ? std::vector<std::string>()
                                         : std::vector<std::string>{"|" + operation + ": " + entry.message};
        };

        TestSupport::LogCapture log;
        EXPECT_EQ(destination->CopyStreamFrom(source, 0, 0, false, entry.force), entry.answer);
        EXPECT_EQ(log.Messages(), expected("VertexBuffer::CopyStreamFrom"));
        // The fault flags are cleared so StreamBytes can read both buffers; mWriteOnly is left
        // set.
        for (FakeVertexBuffer* buffer : {source.Get(), destination.Get()})
        {
            buffer->mNoPointers = false;
            buffer->mLocksFail = false;
        }
        // A write-only source reads back its marker.
        EXPECT_EQ(StreamBytes(*destination, 0, 0), entry.copied ? StreamBytes(*source, 0, 0) : before);

        // The map form with an empty name says the same under its own name.
        entry.arrange(*source, *destination);
        // arrange runs again because the first pass may have reset its setup; it also sets the
        // write-only flag and ends initialization again.
        log.Clear();
        // With an empty name the map form must give the same answer and message as the plain copy.
        EXPECT_EQ(destination->MapStreamFrom(source, 0, 0, String(), false, entry.force), entry.answer);
        EXPECT_EQ(log.Messages(), expected("VertexBuffer::MapStreamFrom"));
    }
}

TEST(VertexBufferTest, WholeCopiesTryEveryStream)
{
    TestSupport::LogCapture log;
    // The source has semantics 0 and 6 at index 0. The destination also has semantic 4 and (6, 1),
    // which the source lacks.
    SmartPointer<MemoryVertexBuffer> source(new MemoryVertexBuffer(Layout({{0, 2, 0, 0}, {6, 1, 0, 0}}), 3));
    SmartPointer<MemoryVertexBuffer> destination(
        new MemoryVertexBuffer(Layout({{0, 2, 0, 0}, {4, 4, 0, 0}, {6, 1, 0, 0}, {6, 1, 1, 0}}), 3));
    Fill(*source, 1);
    Fill(*destination, 100);
    // The colour stream has no counterpart in the source and must keep its bytes.
    const std::vector<unsigned char> colours = StreamBytes(*destination, 4, 0);

    EXPECT_TRUE(destination->CopyDataFrom(source, false, false)) << "missing source streams count as copied";
    EXPECT_EQ(StreamBytes(*destination, 0, 0), StreamBytes(*source, 0, 0));
    EXPECT_EQ(StreamBytes(*destination, 6, 0), StreamBytes(*source, 6, 0));
    EXPECT_EQ(StreamBytes(*destination, 4, 0), colours);
    EXPECT_TRUE(log.Messages().empty());

    // A failing stream is logged by number; the others are still copied.
    SmartPointer<MemoryVertexBuffer> clash(new MemoryVertexBuffer(Layout({{0, 3, 0, 0}, {6, 1, 1, 0}}), 3));
    Fill(*clash, 50);
    EXPECT_FALSE(destination->CopyDataFrom(clash, false, false));
    // Two lines are expected: the stream's own reason, then the whole-copy line naming stream 0,
    // the first element in both layouts.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"|VertexBuffer::CopyStreamFrom: types differ",
                                  "|VertexBuffer::CopyDataFrom: stream 0 could not be copied"}));
    // (6, 1) is copied after stream 0 fails, so the loop does not stop at the first failure.
    EXPECT_EQ(StreamBytes(*destination, 6, 1), StreamBytes(*clash, 6, 1));
    log.Clear();
    // The third argument forces the copy. It does not fix mismatched types, and it drops the line
    // that names the stream.
    EXPECT_FALSE(destination->CopyDataFrom(clash, false, true));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|VertexBuffer::CopyStreamFrom: types differ"})
        << "forced, the stream number is not logged";

    // Different quantities fail silently: 100 against 99.
    log.Clear();
    SmartPointer<MemoryVertexBuffer> hundred(new MemoryVertexBuffer(Layout({{0, 2, 0, 0}}), 100));
    SmartPointer<MemoryVertexBuffer> ninetyNine(new MemoryVertexBuffer(Layout({{0, 2, 0, 0}}), 99));
    // Both whole forms return false with no log line when the maximum quantities differ; only the
    // stream form below explains why.
    EXPECT_FALSE(hundred->CopyDataFrom(ninetyNine, false, false));
    EXPECT_FALSE(hundred->MapDataFrom(ninetyNine, false, false));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(hundred->CopyStreamFrom(ninetyNine, 0, 0, false, false));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|VertexBuffer::CopyStreamFrom: buffer max quantities differ"});
}

TEST(VertexBufferTest, ActiveOnlyCopiesTheVerticesInUse)
{
    // Elements of type 0 give 4 bytes a vertex here, so 2 active vertices span the first 8 bytes.
    SmartPointer<MemoryVertexBuffer> source(new MemoryVertexBuffer(Layout({{0, 0, 0, 0}}), 4));
    SmartPointer<MemoryVertexBuffer> destination(new MemoryVertexBuffer(Layout({{0, 0, 0, 0}}), 4));
    Fill(*source, 1);
    Fill(*destination, 100);
    source->SetActiveQuantity(2);
    destination->SetActiveQuantity(2);
    // The fourth argument limits the copy to active vertices; both buffers are set to 2.
    EXPECT_TRUE(destination->CopyStreamFrom(source, 0, 0, true, false));
    const std::vector<unsigned char> bytes = StreamBytes(*destination, 0, 0);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
        (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Byte 8 starts vertex 2, filled from 100, so it must still read 108.
    EXPECT_EQ(bytes[8], 108) << "vertices past the active ones keep their bytes";

    // The active quantity is clamped to the range 0 to the maximum: 1000 becomes 4 and -5 becomes
    // 0.
    destination->SetActiveQuantity(1000);
    EXPECT_EQ(destination->GetActiveQuantity(), 4);
    destination->SetActiveQuantity(-5);
    EXPECT_EQ(destination->GetActiveQuantity(), 0);
}

TEST(VertexBufferTest, MappedStreamsAreFoundByName)
{
    TestSupport::LogCapture log;
    SmartPointer<VertexDeclaration> sourceLayout(new VertexDeclaration);
    // The source holds semantic 6 at indices 0 and 2 under different names, plus "tint" under
    // semantic 4.
    ASSERT_TRUE(sourceLayout->AddElement(6, 1, 0, 0, String("base")));
    ASSERT_TRUE(sourceLayout->AddElement(6, 1, 2, 0, String("detail")));
    ASSERT_TRUE(sourceLayout->AddElement(4, 4, 0, 0, String("tint")));
    SmartPointer<MemoryVertexBuffer> source(new MemoryVertexBuffer(sourceLayout, 2));
    SmartPointer<MemoryVertexBuffer> destination(new MemoryVertexBuffer(Layout({{6, 1, 0, 0}}), 2));
    Fill(*source, 1);

    // The name "detail" is found in the source, so its index 2 is used instead of the requested 0.
    EXPECT_TRUE(destination->MapStreamFrom(source, 6, 0, String("detail"), false, false));
    EXPECT_EQ(StreamBytes(*destination, 6, 0), StreamBytes(*source, 6, 2)) << "the named stream's index";
    EXPECT_TRUE(log.Messages().empty());

    // An unknown name is logged and the copy falls back to the requested index 0, still returning
    // true.
    EXPECT_TRUE(destination->MapStreamFrom(source, 6, 0, String("missing"), false, false));
    EXPECT_EQ(StreamBytes(*destination, 6, 0), StreamBytes(*source, 6, 0));
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"|VertexBuffer::MapStreamFrom: name 'missing' not found in source declaration"});

    log.Clear();
    // Refilling makes the next copy visible, since stream (6, 0) already holds the source's bytes.
    Fill(*destination, 100);
    // "tint" belongs to semantic 4. The mismatch is logged as an error, but the copy still uses
    // (6, 0) and returns true.
    EXPECT_TRUE(destination->MapStreamFrom(source, 6, 0, String("tint"), false, false));
    EXPECT_EQ(StreamBytes(*destination, 6, 0), StreamBytes(*source, 6, 0)) << "copied from the same index";
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"|VertexBuffer::MapStreamFrom: error, name 'tint' used for different semantic"});

    // The whole form maps every stream by its own name.
    SmartPointer<VertexDeclaration> named(new VertexDeclaration);
    // The only element is (6, 0) under the name "detail", so the whole map must look it up by name
    // and take the source's (6, 2).
    ASSERT_TRUE(named->AddElement(6, 1, 0, 0, String("detail")));
    SmartPointer<MemoryVertexBuffer> mapped(new MemoryVertexBuffer(named, 2));
    log.Clear();
    EXPECT_TRUE(mapped->MapDataFrom(source, false, false));
    EXPECT_EQ(StreamBytes(*mapped, 6, 0), StreamBytes(*source, 6, 2));
    EXPECT_TRUE(log.Messages().empty());
}

TEST(VertexBufferTest, TheFirstElementOfASemanticAndIndexOwnsTheStream)
{
    // Two elements of one semantic and index, 16 and 2 bytes a vertex: the copy
    // takes the declaration's first, so its 16 bytes must be the stream's.
    const auto twice = [] { return Layout({{0, 3, 0, 0}, {0, 5, 0, 0}}); };
    SmartPointer<MemoryVertexBuffer> source(new MemoryVertexBuffer(twice(), 8));
    SmartPointer<MemoryVertexBuffer> destination(new MemoryVertexBuffer(twice(), 8));
    Fill(*source, 1);
    // The stride is taken from the first element, type 3, giving 16 bytes, not the 2 of the
    // second.
    EXPECT_EQ(destination->GetStreamStride(0, 0), 16);
    EXPECT_TRUE(destination->CopyStreamFrom(source, 0, 0, false, false));
    EXPECT_EQ(StreamBytes(*destination, 0, 0), StreamBytes(*source, 0, 0));
    // 16 bytes times 8 vertices gives 128.
    EXPECT_EQ(StreamBytes(*destination, 0, 0).size(), 128u);
}

TEST(VertexBufferTest, IndexCopiesTakeTheSmallerCountAndWidenWithZeros)
{
    struct Case
    {
        const char* what;
        int sourceSize;
        int destinationSize;
        int sourceQuantity;
        int destinationQuantity;
        // The destination's indices after the copy, as many as its quantity.
        std::vector<std::uint32_t> expected;
    };
    // Source indices 0x10001, 0x20002, ... as far as their width holds; the
    // destination starts at 0xAAAAAAAA.
    const std::vector<Case> cases = {
        {"same width", 4, 4, 3, 3, {0x10001u, 0x20002u, 0x30003u}},
        {"16 into 32 bits", 2, 4, 3, 3, {1u, 2u, 3u}},
        {"32 into 16 bits", 4, 2, 3, 3, {1u, 2u, 3u}},
        {"a shorter source", 4, 4, 2, 3, {0x10001u, 0x20002u, 0xAAAAAAAAu}},
        {"a shorter destination", 4, 4, 3, 2, {0x10001u, 0x20002u}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // The third argument is the width of an index in bytes: 4 for 32 bits, 2 for 16.
        SmartPointer<FakeIndexBuffer> source(new FakeIndexBuffer(0, entry.sourceQuantity, entry.sourceSize));
        SmartPointer<FakeIndexBuffer> destination(
            new FakeIndexBuffer(0, entry.destinationQuantity, entry.destinationSize));
        for (int i = 0; i < entry.sourceQuantity; ++i)
        {
            source->Set(i, 0x10001u * static_cast<std::uint32_t>(i + 1));
        }
        for (int i = 0; i < entry.destinationQuantity; ++i)
        {
            destination->Set(i, 0xAAAAAAAAu);
        }
        // Every case must return true, even when the counts differ.
        EXPECT_TRUE(destination->CopyFrom(source, false));
        std::vector<std::uint32_t> indices;
        for (int i = 0; i < entry.destinationQuantity; ++i)
        {
            indices.push_back(destination->Get(i));
        }
        EXPECT_EQ(indices, entry.expected);
    }

    // Active only: the smaller active count.
    SmartPointer<MemoryIndexBuffer> memory(new MemoryIndexBuffer(0, 4));
    SmartPointer<FakeIndexBuffer> device(new FakeIndexBuffer(0, 4));
    for (int i = 0; i < 4; ++i)
    {
        memory->GetIndices()->GetData()[i] = 7 + i;
    }
    memory->SetActiveQuantity(2);
    // With only 2 active, indices 7 and 8 are copied. Index 2 is expected at 0, not 9, so nothing
    // past the active ones was written.
    EXPECT_TRUE(device->CopyFrom(memory, true));
    EXPECT_EQ(device->Get(1), 8u);
    EXPECT_EQ(device->Get(2), 0u);

    // The active quantity is what the renderer draws: it stays within the maximum.
    memory->SetActiveQuantity(1000);
    EXPECT_EQ(memory->GetActiveQuantity(), 4);
    memory->SetActiveQuantity(-1);
    EXPECT_EQ(memory->GetActiveQuantity(), 0);
}

TEST(VertexBufferTest, MemoryVertexBufferRecordHoldsEachStreamWithItsByteCount)
{
    // A declaration and a buffer of maximum quantity 10 with elements of types 2
    // and 1: streams of 120 and 80 bytes.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Wm3.VertexDeclaration").Int(7).Text("layout");
    // Two elements follow, each as bytes read as type, semantic, index and usage, then a name. The
    // strides checked below bear this out: type 2 gives 12 bytes a vertex, and type 1 under
    // semantic 6 gives 8.
    file.Int(2).Byte(2).Byte(0).Byte(0).Byte(0).Text("p").Byte(1).Byte(6).Byte(0).Byte(3).Text("uv").Int(0);
    file.Text("Top Level").Text("Wm3.MemoryVertexBuffer").Int(8).Text("buffer");
    // The record refers to the declaration by its id 7, then holds maximum 10, active 6, the
    // shared byte 0 and a stream count of 2; 120 is 10 vertices of 12 bytes.
    file.Int(7).Int(10).Int(6).Byte(0).Int(2).Int(120);
    for (int b = 0; b < 120; ++b)
    {
        // Stream 0 holds bytes 0 to 119, so vertex 2 starts at byte 24 holding 24.
        file.Byte(b);
    }
    file.Int(80);
    for (int b = 0; b < 80; ++b)
    {
        // Stream 1 counts down from 200, so vertex 1 starts at byte 8 holding 192.
        file.Byte(200 - b);
    }
    file.Int(0);
    const SmartPointer<MemoryVertexBuffer> loaded = LoadAs<MemoryVertexBuffer>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetMaxQuantity(), 10);
    EXPECT_EQ(loaded->GetActiveQuantity(), 6);
    EXPECT_FALSE(loaded->IsShared());
    ASSERT_NE(loaded->GetDeclaration(), nullptr);
    EXPECT_EQ(loaded->GetStreamStride(6, 0), 8);
    // The stream is locked before its pointers are read.
    ASSERT_TRUE(loaded->Lock(0, 0));
    EXPECT_EQ(loaded->GetStreamPointer(0, 0, 2)[0], 24) << "vertex 2 of 12 bytes each";
    EXPECT_EQ(loaded->GetStreamPointer(6, 0, 1)[0], 192);

    // VertexBuffer part: 13 bytes after the Object part; then 4 + (4 + 120) + (4 + 80).
    const Bytes saved = Save(loaded);
    // Offsets run from the end of the name: the declaration id at 0, maximum at 4, active at 8,
    // shared at 12, stream count at 13, and the first byte count at 17. The second count is at 141
    // (21 + 120), and its first byte is at 145.
    const std::size_t at = AfterName(saved, "buffer");
    EXPECT_EQ(ReadInt(saved, at + 4), 10);
    EXPECT_EQ(ReadInt(saved, at + 8), 6);
    EXPECT_EQ(saved[at + 12], 0);
    EXPECT_EQ(ReadInt(saved, at + 13), 2);
    EXPECT_EQ(ReadInt(saved, at + 17), 120);
    EXPECT_EQ(ReadInt(saved, at + 141), 80);
    EXPECT_EQ(static_cast<unsigned char>(saved[at + 145]), 200);
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion()), 6 + 22 + 12 + 13 + 4 + 124 + 84);
    EXPECT_EQ(loaded->GetMemorySize(), 6 + 61 + 16 + 2072);
}

TEST(VertexBufferTest, LoadedBuffersThatDoNotFitTheirDeclarationKeepNoStreams)
{
    struct Case
    {
        const char* what;
        std::vector<int> byteCounts;
        int maxQuantity;
        int activeQuantity;
        bool fits;
        int loadedActive;
    };
    // With maximum 1, the declaration's strides of 12 and 8 allow only byte counts {12, 8}; any
    // other count or length drops every stream. Active quantities are clamped on load whether or
    // not the streams fit.
    const std::vector<Case> cases = {
        {"fits", {12, 8}, 1, 1, true, 1},
        {"one stream too few", {12}, 1, 1, false, 1},
        {"one stream too many", {12, 8, 4}, 1, 1, false, 1},
        {"a stream too short", {12, 4}, 1, 1, false, 1},
        {"a stream too long", {24, 8}, 1, 1, false, 1},
        {"active above the maximum", {12, 8}, 1, 50, true, 1},
        {"negative active", {12, 8}, 1, -3, true, 0},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        FileWriter file(9);
        file.Int(0).Int(0).Int(0);
        file.Text("Wm3.VertexDeclaration").Int(7).Text("layout");
        // The same two elements as the record test, with empty names.
        file.Int(2).Byte(2).Byte(0).Byte(0).Byte(0).Text("").Byte(1).Byte(6).Byte(0).Byte(0).Text("").Int(0);
        file.Text("Top Level").Text("Wm3.MemoryVertexBuffer").Int(8).Text("torn");
        // The shared byte is 0, then the stream count and the streams themselves follow.
        file.Int(7).Int(entry.maxQuantity).Int(entry.activeQuantity).Byte(0);
        file.Int(static_cast<int>(entry.byteCounts.size()));
        for (int count : entry.byteCounts)
        {
            file.Int(count);
            for (int b = 0; b < count; ++b)
            {
                file.Byte(b);
            }
        }
        file.Int(0);
        TestSupport::LogCapture log;
        const SmartPointer<MemoryVertexBuffer> loaded = LoadAs<MemoryVertexBuffer>(file.Get());
        // An object must be returned even when its streams do not fit.
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(loaded->GetActiveQuantity(), entry.loadedActive);
        // After streams are dropped, locking fails for both semantics and no pointer is handed
        // out.
        EXPECT_EQ(loaded->Lock(0, 0), entry.fits);
        EXPECT_EQ(loaded->Lock(6, 0), entry.fits);
        EXPECT_EQ(loaded->GetStreamPointer(0, 0, 0) != nullptr, entry.fits);
        const std::vector<std::string> expected = entry.fits
            ? std::vector<std::string>()
            : std::vector<std::string>{"|MemoryVertexBuffer::Link: streams of 'torn' do not fit its declaration"};
        EXPECT_EQ(log.Messages(), expected);
        EXPECT_EQ(loaded->GetStreamQuantity(), entry.fits ? 2 : 0);
    }

    // A negative maximum quantity fails the load.
    FileWriter file(9);
    // This file has no declaration record; the buffer refers to id 0.
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.MemoryVertexBuffer").Int(8).Text("negative");
    file.Int(0).Int(-1).Int(0).Byte(0).Int(0).Int(0);
    Stream stream;
    // A maximum of -1 makes the whole Stream::Load fail instead of returning a buffer.
    EXPECT_FALSE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
}

TEST(VertexBufferTest, MemoryIndexBufferRecordAndShortArrays)
{
    // IndexBuffer part: maximum, active, usage, shared; then the IntArray's id.
    const auto file = [](int arrayMax, int active) {
        FileWriter writer(9);
        writer.Int(0).Int(0).Int(0);
        writer.Text("Wm3.IntArray").Int(3).Text("indices").Int(0).Int(arrayMax).Int(arrayMax);
        for (int i = 0; i < arrayMax; ++i)
        {
            // The array holds 5, 4, 3 and so on, so index 1 holds 4.
            writer.Int(5 - i);
        }
        writer.Int(0).Int(0);
        writer.Text("Top Level").Text("Wm3.MemoryIndexBuffer").Int(4).Text("list");
        // Maximum 4, the active quantity under test, usage 1, shared byte 1, then the IntArray's
        // id 3 and a final zero.
        writer.Int(4).Int(active).Int(1).Byte(1).Int(3).Int(0);
        return writer.Get();
    };
    const SmartPointer<MemoryIndexBuffer> loaded = LoadAs<MemoryIndexBuffer>(file(4, 3));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetMaxQuantity(), 4);
    EXPECT_EQ(loaded->GetActiveQuantity(), 3);
    EXPECT_EQ(loaded->GetUsage(), 1);
    EXPECT_TRUE(loaded->IsShared());
    ASSERT_TRUE(loaded->Lock());
    int second = 0;
    // Index 1 is read as 4 raw bytes from the locked buffer.
    std::memcpy(&second, loaded->GetPointer(1), 4);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion()), 4 + 21 + 12 + 13 + 4);
    EXPECT_EQ(loaded->GetMemorySize(), 4 + 61 + 16 + 4);

    // An active quantity above the maximum is clamped; an array shorter than the
    // buffer is dropped with a line.
    EXPECT_EQ(LoadAs<MemoryIndexBuffer>(file(4, 9))->GetActiveQuantity(), 4);
    TestSupport::LogCapture log;
    // An array of 3 against a maximum of 4 still loads the buffer, but without indices: it will
    // not lock or give a pointer, and one line names it.
    const SmartPointer<MemoryIndexBuffer> short_ = LoadAs<MemoryIndexBuffer>(file(3, 3));
    ASSERT_NE(short_.Get(), nullptr);
    EXPECT_EQ(short_->GetIndices(), nullptr);
    EXPECT_FALSE(short_->Lock());
    EXPECT_EQ(short_->GetPointer(0), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|MemoryIndexBuffer::Link: the indices of 'list' do not fit it"});
}

TEST(VertexBufferTest, SharedBuffersSaveAsReferencesUnderTheirOwnersName)
{
    // The interface owns a memory buffer and a declaration, each named so the saved references can
    // be checked.
    SmartPointer<VertexInterface> owner(new VertexInterface(Layout({{0, 2, 0, 0}}), 3));
    owner->SetName(String("owner"));
    owner->GetMemoryBuffer()->SetName(String("buffer"));
    owner->GetDeclaration()->SetName(String("layout"));

    for (bool shared : {false, true})
    {
        SCOPED_TRACE(shared);
        owner->GetMemoryBuffer()->SetShared(shared);
        Stream stream;
        ASSERT_TRUE(stream.Insert(owner));
        stream.PrepareSave();
        // Unshared, the owner, buffer and declaration are all saved. Shared, only the owner is
        // saved, and the buffer and declaration become two external references.
        EXPECT_EQ(stream.GetSavedObjectQuantity(), shared ? 1 : 3);
        ASSERT_EQ(stream.GetExtRefQuantity(), shared ? 2 : 0);
        for (int i = 0; i < stream.GetExtRefQuantity(); ++i)
        {
            String streamName;
            Object* object = nullptr;
            stream.GetExtRef(i, streamName, object);
            EXPECT_EQ(streamName, String("owner"));
            // The references come in order: the buffer first, then the declaration, both under the
            // owner's name.
            EXPECT_EQ(object, i == 0 ? static_cast<Object*>(owner->GetMemoryBuffer()) : owner->GetDeclaration());
        }
    }

    // A shared index buffer saves its buffer and the IntArray behind it as references, leaving one
    // saved object.
    SmartPointer<IndexInterface> indices(new IndexInterface(0, 3));
    indices->SetName(String("index owner"));
    indices->GetMemoryBuffer()->SetShared(true);
    Stream stream;
    ASSERT_TRUE(stream.Insert(indices));
    stream.PrepareSave();
    EXPECT_EQ(stream.GetSavedObjectQuantity(), 1);
    EXPECT_EQ(stream.GetExtRefQuantity(), 2) << "the buffer and its IntArray";
}
