/*
 * Tests the typed shared arrays: the record each one writes after SceneObject's part, loading and
 * re-saving every class byte for byte, and refusing counts the file cannot back. It also checks
 * that the arrays of one load share a single allocation budget, and that the release function is
 * called for every renderer binding when an array dies. ArrayRecord builds a record, ArrayFile
 * wraps it in a file holding one array named gsName, and RecordStart finds the record again in a
 * saved file. Load failures are read back as log lines through LoadAlone.
 */
#include "foundation/resource/SharedArray.h"

#include "foundation/resource/BindingInfo.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Matrix3fArray.h"
#include "foundation/resource/Plane3dArray.h"
#include "foundation/resource/QuaternionfArray.h"
#include "foundation/resource/Vector3fArray.h"

#include "StreamTestClasses.h"
#include "resource/FakeRenderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace StreamTestClasses;
using namespace Wm3;
using TestClasses::FakeRenderer;

namespace
{

using SharedArrayTest = StreamTest;

// Every typed class: its type name, its element's components and their width.
struct ArrayClass
{
    const char* typeName;
    int components;
    int width;
};

// There are 21 classes. A width of 4 is a float, or an int for IntArray, and a width of 8 is a
// double.
const ArrayClass gsClasses[] = {
    {"Wm3.IntArray", 1, 4},
    {"Wm3.FloatArray", 1, 4},
    {"Wm3.DoubleArray", 1, 8},
    {"Wm3.Vector2fArray", 2, 4},
    {"Wm3.Vector2dArray", 2, 8},
    {"Wm3.Vector3fArray", 3, 4},
    {"Wm3.Vector3dArray", 3, 8},
    {"Wm3.Vector4fArray", 4, 4},
    {"Wm3.Vector4dArray", 4, 8},
    {"Wm3.ColorRGBArray", 3, 4},
    {"Wm3.ColorRGBAArray", 4, 4},
    {"Wm3.Matrix2fArray", 4, 4},
    {"Wm3.Matrix2dArray", 4, 8},
    {"Wm3.Matrix3fArray", 9, 4},
    {"Wm3.Matrix3dArray", 9, 8},
    {"Wm3.Matrix4fArray", 16, 4},
    {"Wm3.Matrix4dArray", 16, 8},
    {"Wm3.QuaternionfArray", 4, 4},
    {"Wm3.QuaterniondArray", 4, 8},
    {"Wm3.Plane3fArray", 4, 4},
    {"Wm3.Plane3dArray", 4, 8},
};

// The array's record after SceneObject's part: quantity, maximum quantity, the
// elements (component i of the file is 1.5 + i, an int for 4-byte ints) and usage.
Bytes ArrayRecord(const ArrayClass& kind, bool ints, int quantity, int maxQuantity, int usage)
{
    ByteWriter writer;
    writer.Int(quantity).Int(maxQuantity);
    // For example, a Vector3f record with quantity 2 writes 6 components: 1.5 up to 6.5.
    for (int i = 0; i < quantity * kind.components; ++i)
    {
        if (ints)
        {
            writer.Int(100 + i);
        }
        else if (kind.width == 4)
        {
            writer.Float(1.5f + static_cast<float>(i));
        }
        else
        {
            writer.Double(1.5 + i);
        }
    }
    return writer.Int(usage).Get();
}

// The name of the arrays under test, which no other text of their files holds.
const std::string gsName = "(array)";

// Where the record after SceneObject's part of the array named gsName begins.
std::size_t RecordStart(const Bytes& bytes)
{
    // The + 4 skips the controller count of 0 that SceneObject writes after the name, which
    // ArrayFile writes as well.
    return Find(bytes, gsName) + gsName.size() + 4;
}

// A file holding one array named gsName with the record.
Bytes ArrayFile(const char* typeName, const Bytes& record)
{
    return ByteWriter()
        .Header()
        .Int(0)
        .Int(0)
        .Int(0)
        .Text("Top Level")
        .Text(typeName).Int(7).Text(gsName).Int(0)
        .Raw(record)
        .Int(0)
        .Get();
}

Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t length)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
        bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
}

// What the release function was called with; it removes the renderer's binding,
// as a renderer's release does.
std::vector<std::pair<Renderer*, Vector3fArray*>> gsReleased;

// Each call removes a binding while the array is being destroyed, so the release has to survive
// the list shrinking as it goes.
void ReleaseAndForget(Renderer* renderer, Vector3fArray* array)
{
    gsReleased.emplace_back(renderer, array);
    array->GetBindings().Remove(renderer);
}

}

TEST_F(SharedArrayTest, AVector3fArrayWritesItsCountsElementsAndUsage)
{
    SmartPointer<Vector3fArray> array(
        new Vector3fArray(4, new Vector3f[4]{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}, 1));
    array->SetName(gsName.c_str());
    // Only the first two of the four elements are saved: 2 × 12 bytes, plus three ints for
    // quantity, maximum quantity and usage, gives the 36 checked below.
    array->SetQuantity(2);
    EXPECT_EQ(array->GetMaxQuantity(), 4);
    // Memory follows the quantity, not the buffer: 36 + 2 × 12 = 60.
    EXPECT_EQ(array->GetMemorySize(), 60);
    EXPECT_EQ(array->GetDiskSize(StreamVersion()), array->SceneObject::GetDiskSize(StreamVersion()) + 36);

    const Bytes bytes = SaveObject(array);
    const std::size_t record = RecordStart(bytes);
    const Bytes expected = ByteWriter()
                               .Int(2).Int(4)
                               .Float(1).Float(2).Float(3).Float(4).Float(5).Float(6)
                               .Int(1)
                               .Get();
    EXPECT_EQ(Slice(bytes, record, expected.size()), expected);

    // SetQuantity clamps to the range 0 to the maximum quantity: 9 becomes 4 and -1 becomes 0.
    array->SetQuantity(9);
    EXPECT_EQ(array->GetQuantity(), 4) << "the quantity stays within the buffer";
    array->SetQuantity(-1);
    EXPECT_EQ(array->GetQuantity(), 0);
}

TEST_F(SharedArrayTest, AnEmptyIntArrayWritesNoElements)
{
    SmartPointer<IntArray> array(new IntArray(3, new int[3]{1, 2, 3}, 0));
    array->SetName(gsName.c_str());
    array->SetQuantity(0);
    const Bytes bytes = SaveObject(array);
    const std::size_t record = RecordStart(bytes);
    // The buffer still holds 3 ints, but a quantity of 0 writes none of them.
    EXPECT_EQ(Slice(bytes, record, 16), ByteWriter().Int(0).Int(3).Int(0).Int(0).Get())
        << "quantity, maximum quantity, usage, then the instance attribute count";
}

TEST_F(SharedArrayTest, EveryClassLoadsAndSavesItsElementsByteForByte)
{
    for (const ArrayClass& kind : gsClasses)
    {
        // IntArray is the only class whose file holds ints rather than floating-point values.
        const bool ints = std::string(kind.typeName) == "Wm3.IntArray";
        const int elementSize = kind.components * kind.width;
        // The maximum quantity of 3 is above the quantity, so the round trip also shows that the
        // maximum survives.
        const Bytes record = ArrayRecord(kind, ints, 2, 3, 2);
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, ArrayFile(kind.typeName, record))) << kind.typeName;
        auto* array = DynamicCast<SceneObject>(stream.GetObjectAt(0));
        ASSERT_NE(array, nullptr) << kind.typeName;
        EXPECT_STREQ(array->GetType().GetName(), kind.typeName);
        EXPECT_STREQ(array->GetType().GetBase()->GetName(), "Wm3.SceneObject");
        // For example, Matrix4dArray comes to 2 × 128 + 36 = 292.
        EXPECT_EQ(array->GetMemorySize(), 2 * elementSize + 36) << kind.typeName;
        EXPECT_EQ(array->GetDiskSize(StreamVersion()),
            array->SceneObject::GetDiskSize(StreamVersion()) + 2 * elementSize + 12)
            << kind.typeName;

        // The save checks every object's bytes against its disk size.
        const Bytes saved = SaveObject(array);
        EXPECT_EQ(Slice(saved, RecordStart(saved), record.size()), record) << kind.typeName;
    }
}

TEST_F(SharedArrayTest, ElementsKeepTheirComponentOrderAndUnusedSlotsAreZero)
{
    const ArrayClass quaternions{"Wm3.QuaternionfArray", 4, 4};
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, ArrayFile(quaternions.typeName, ArrayRecord(quaternions, false, 1, 2, 1))));
    auto* array = DynamicCast<QuaternionfArray>(stream.GetObjectAt(0));
    ASSERT_NE(array, nullptr);
    // The file's components 0 and 3 land in w and z, so the file's order is w, x, y, z.
    EXPECT_EQ(array->GetData()[0].w, 1.5f);
    EXPECT_EQ(array->GetData()[0].z, 4.5f);

    const ArrayClass planes{"Wm3.Plane3dArray", 4, 8};
    ASSERT_TRUE(LoadAndLink(stream, ArrayFile(planes.typeName, ArrayRecord(planes, false, 1, 1, 1))));
    auto* planeArray = DynamicCast<Plane3dArray>(stream.GetObjectAt(0));
    ASSERT_NE(planeArray, nullptr);
    EXPECT_EQ(planeArray->GetData()[0].normal.x, 1.5);
    // The four components read as the normal and then the constant.
    EXPECT_EQ(planeArray->GetData()[0].constant, 4.5);

    const ArrayClass matrices{"Wm3.Matrix3fArray", 9, 4};
    ASSERT_TRUE(LoadAndLink(stream, ArrayFile(matrices.typeName, ArrayRecord(matrices, false, 1, 2, 1))));
    auto* matrixArray = DynamicCast<Matrix3fArray>(stream.GetObjectAt(0));
    ASSERT_NE(matrixArray, nullptr);
    // Component 1 lands at row 0, column 1.
    EXPECT_EQ(matrixArray->GetData()[0](0, 1), 2.5f) << "row by row";
    for (int i = 0; i < 9; ++i)
    {
        // The maximum quantity of 2 leaves a second slot, which the load zero-fills.
        EXPECT_EQ(matrixArray->GetData()[1].GetData()[i], 0.0f) << "the slot past the quantity is zero";
    }
}

TEST_F(SharedArrayTest, CountsTheFileCannotBackAreRefused)
{
    const ArrayClass vectors{"Wm3.Vector3fArray", 3, 4};
    struct Case
    {
        const char* what;
        Bytes record;
        std::string line;
    };
    // The quantity is at byte 94 of the file, the elements begin at byte 102; the
    // file's last 4 bytes are the instance attribute count.
    const Case cases[] = {
        {"more elements than the maximum quantity", ArrayRecord(vectors, false, 3, 2, 1),
            "objectsystem|Stream::Load: Wm3.Vector3fArray '(array)' has quantity 3 above its maximum quantity 2"},
        {"a negative maximum quantity", ArrayRecord(vectors, false, 0, -1, 1),
            "objectsystem|Stream::Load: Wm3.Vector3fArray '(array)' has quantity 0 above its maximum quantity -1"},
        {"more elements than the data holds", ByteWriter().Int(1000).Int(1000).Float(1).Int(1).Get(),
            "objectsystem|Stream::Load: count 1000 at byte 94 exceeds the data"},
        {"a negative quantity", ByteWriter().Int(-1).Int(4).Int(1).Get(),
            "objectsystem|Stream::Load: count -1 at byte 94 exceeds the data"},
        {"a buffer beyond the load's allocation budget", ByteWriter().Int(0).Int(0x7FFFFFFF).Int(1).Get(),
            "objectsystem|Stream::Load: 2147483647 x 12 bytes at byte 102 exceed the 4194304 bytes left "
            "of the load's allocation budget"},
        {"elements cut short", ByteWriter().Int(2).Int(2).Float(1).Float(2).Float(3).Float(4).Get(),
            "objectsystem|Stream::Load: the data ends early at byte 122"},
    };
    // For example, "elements cut short" needs 24 bytes from byte 102 but has 16 bytes of floats
    // and the 4-byte closing int, so the data ends at 102 + 20 = 122.
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        const Bytes file = ArrayFile(vectors.typeName, c.record);
        EXPECT_FALSE(LoadAlone(file, file.size(), lines)) << c.what;
        EXPECT_THAT(lines, testing::ElementsAre(c.line)) << c.what;
    }
}

TEST_F(SharedArrayTest, TheArraysOfOneLoadShareItsAllocationBudget)
{
    // The larger of 4 MiB and 16 bytes for each byte of the file.
    EXPECT_EQ(Stream::LOAD_BUDGET_FLOOR, 4194304);
    EXPECT_EQ(Stream::LOAD_BUDGET_PER_BYTE, 16);
    const ArrayClass ints{"Wm3.IntArray", 1, 4};
    // A quantity of 0 asks only for buffer capacity, so the file stays small while it draws on the
    // budget.
    const auto spare = [&ints](int maxQuantity) { return ArrayRecord(ints, true, 0, maxQuantity, 1); };
    // Top-level arrays "a0", "a1", ... with the records.
    const auto file = [](const std::vector<Bytes>& records) {
        ByteWriter writer;
        writer.Header().Int(0).Int(0).Int(0);
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            writer.Text("Top Level").Text("Wm3.IntArray").Int(static_cast<std::int32_t>(7 + i));
            writer.Text("a" + std::to_string(i)).Int(0).Raw(records[i]).Int(0);
        }
        return writer.Get();
    };
    // A file of 400 KB: its budget is 16 times its size, all but the held
    // elements' share left for an array of spare capacity.
    const int held = 100000;
    const Bytes elements = ArrayRecord(ints, true, held, held, 1);
    // The budget is 16 bytes for each byte of this file.
    const std::int64_t bigBudget = 16 * static_cast<std::int64_t>(file({elements, spare(0)}).size());
    // The held elements use 4 × 100000 bytes of the budget; what is left, in ints, is the spare
    // capacity that still fits.
    const int bigSpare = static_cast<int>((bigBudget - 4 * held) / 4);
    // Keeps the big file above the 4 MiB floor, so the per-byte rule is the one under test.
    ASSERT_GT(bigSpare, 4194304 / 4);

    struct Case
    {
        const char* what;
        std::vector<Bytes> records;
        // The ints the last array asks for beyond the budget and the bytes the
        // budget has left then; 0 and 0 when the file loads.
        std::int64_t refused;
        std::int64_t left;
    };
    // For example, 1048576 ints × 4 bytes fill the 4194304-byte floor exactly, so one more int is
    // refused with the whole floor still left.
    const Case cases[] = {
        {"4 MiB of spare capacity in a small file", {spare(1048576)}, 0, 0},
        {"4 bytes more", {spare(1048577)}, 1048577, 4194304},
        {"two arrays sharing the 4 MiB", {spare(524288), spare(524288)}, 0, 0},
        {"a third array past them", {spare(524288), spare(524288), spare(1)}, 1, 0},
        {"a big file's 16 bytes per byte", {elements, spare(bigSpare)}, 0, 0},
        {"one element more", {elements, spare(bigSpare + 1)}, bigSpare + 1, bigBudget - 4 * held},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        const Bytes bytes = file(c.records);
        EXPECT_EQ(LoadAlone(bytes, bytes.size(), lines), c.refused == 0) << c.what;
        // The reservation follows the last array's maximum quantity, 8 bytes before
        // the end.
        std::vector<std::string> expected;
        if (c.refused > 0)
        {
            expected.push_back("objectsystem|Stream::Load: " + std::to_string(c.refused) + " x 4 bytes at byte "
                + std::to_string(bytes.size() - 8) + " exceed the " + std::to_string(c.left)
                + " bytes left of the load's allocation budget");
        }
        EXPECT_EQ(lines, expected) << c.what;
    }
}

TEST_F(SharedArrayTest, DeathReleasesEveryRendererCopyEvenAsTheBindingsGo)
{
    // The release function is global, so it is reset below to keep it out of later tests.
    Vector3fArray::SetReleaseFunction(&ReleaseAndForget);
    gsReleased.clear();
    Vector3fArray* raw = nullptr;
    {
        SmartPointer<Vector3fArray> array(new Vector3fArray(1, new Vector3f[1]{{1, 2, 3}}, 2));
        raw = array.Get();
        for (std::uintptr_t n = 1; n <= 3; ++n)
        {
            array->GetBindings().Add(new BindingInfo(FakeRenderer(n), array.Get(), 4, &n));
        }
    }
    Vector3fArray::SetReleaseFunction(nullptr);
    // All three renderers are released in binding order, even though each release removes its own
    // binding.
    EXPECT_THAT(gsReleased, testing::ElementsAre(std::make_pair(FakeRenderer(1), raw),
                                std::make_pair(FakeRenderer(2), raw), std::make_pair(FakeRenderer(3), raw)));

    // Without a release function the records are only freed.
    SmartPointer<Vector3fArray> unreleased(new Vector3fArray);
    const std::uint32_t id = 5;
    // Freeing this array at the end of the test must free the binding record without calling any
    // release function.
    unreleased->GetBindings().Add(new BindingInfo(FakeRenderer(1), unreleased.Get(), 4, &id));
}
