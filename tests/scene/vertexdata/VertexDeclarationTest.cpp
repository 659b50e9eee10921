/*
 * Tests VertexDeclaration, which records vertex elements as semantic, type, index and usage plus a
 * name. From each element it derives a 32-bit key with the type in the high byte, then semantic,
 * then index, then usage. Declare builds a declaration from a list of DeclaredElement, and KeysOf
 * reads its keys back, so each case can be written as a table row. The tests cover key order,
 * equality and disjointness by key, lookups by position, semantic and name, refusal of
 * out-of-range fields when adding and when loading, and the saved record and sizes.
 */
#include "scene/vertexdata/VertexDeclaration.h"

#include "ObjectFiles.h"
#include "foundation/objectfile/Stream.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// The arguments of one AddElement call, in the order AddElement takes them.
struct DeclaredElement
{
    int semantic;
    int type;
    int index;
    int usage;
    const char* name;
};

// Every element is expected to be accepted. A refusal fails the calling test, but the declaration
// is still returned with the other elements.
SmartPointer<VertexDeclaration> Declare(const std::vector<DeclaredElement>& elements)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    for (const DeclaredElement& element : elements)
    {
        EXPECT_TRUE(declaration->AddElement(element.semantic, element.type, element.index, element.usage,
            String(element.name)));
    }
    return declaration;
}

std::vector<std::uint32_t> KeysOf(const VertexDeclaration& declaration)
{
    std::vector<std::uint32_t> keys;
    // Keys are read by position, so the result shows the order in which the declaration keeps
    // them.
    for (int i = 0; i < declaration.GetKeyQuantity(); ++i)
    {
        keys.push_back(declaration.GetKey(i));
    }
    return keys;
}

// Position has semantic 0 and normal has semantic 3. Both use type 2 and usage 2, which gives keys
// 0x02000002 and 0x02030002.
const DeclaredElement gsPosition = {0, 2, 0, 2, "position"};
const DeclaredElement gsNormal = {3, 2, 0, 2, "normal"};

}

TEST(VertexDeclarationTest, KeysAreSortedWhateverTheOrderAndIgnoreNames)
{
    struct Case
    {
        const char* what;
        std::vector<DeclaredElement> elements;
        std::vector<std::uint32_t> keys;
    };
    // The expected keys are sorted ascending whatever the declaration order. For {6, 1, 3, 0},
    // type 1 goes to the top byte, semantic 6 next, index 3 next and usage 0 last, giving
    // 0x01060300.
    const std::vector<Case> cases = {
        {"position, normal", {gsPosition, gsNormal}, {0x02000002u, 0x02030002u}},
        {"normal, position", {gsNormal, gsPosition}, {0x02000002u, 0x02030002u}},
        {"every field in its byte", {{6, 1, 3, 0, "uv3"}, {4, 4, 0, 1, "colour"}}, {0x01060300u, 0x04040001u}},
        {"the type is the high byte", {{15, 0, 15, 3, ""}, {0, 11, 0, 0, ""}}, {0x000F0F03u, 0x0B000000u}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(KeysOf(*Declare(entry.elements)), entry.keys);
    }
    // Equality compares the key lists, so order and names do not matter but a different element
    // count does.
    EXPECT_TRUE(Declare({gsPosition, gsNormal})->IsEqual(*Declare({gsNormal, gsPosition})));
    EXPECT_TRUE(Declare({{0, 2, 0, 2, "a"}})->IsEqual(*Declare({{0, 2, 0, 2, "b"}})));
    EXPECT_FALSE(Declare({gsPosition})->IsEqual(*Declare({gsPosition, gsNormal})));
}

TEST(VertexDeclarationTest, DisjointnessComparesKeys)
{
    struct Case
    {
        const char* what;
        std::vector<DeclaredElement> first;
        std::vector<DeclaredElement> second;
        bool disjoint;
    };
    const std::vector<Case> cases = {
        {"names differ only", {{0, 2, 0, 2, "a"}}, {{0, 2, 0, 2, "b"}}, false},
        {"usage differs", {{0, 2, 0, 2, ""}}, {{0, 2, 0, 3, ""}}, true},
        {"index differs", {{6, 1, 0, 2, ""}}, {{6, 1, 1, 2, ""}}, true},
        {"one shared among others", {gsPosition, gsNormal, {6, 1, 0, 2, ""}}, {{6, 1, 1, 2, ""}, gsNormal}, false},
        {"the last keys meet", {{0, 0, 0, 0, ""}, {0, 11, 0, 0, ""}}, {{0, 5, 0, 0, ""}, {0, 11, 0, 0, ""}}, false},
        {"empty", {}, {gsPosition}, true},
        {"both empty", {}, {}, true},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(Declare(entry.first)->IsDisjoint(*Declare(entry.second)), entry.disjoint);
        // Each pair is also checked the other way round, so the answer must not depend on which
        // declaration asks.
        EXPECT_EQ(Declare(entry.second)->IsDisjoint(*Declare(entry.first)), entry.disjoint);
    }
}

TEST(VertexDeclarationTest, QueriesByIndexSemanticAndName)
{
    const SmartPointer<VertexDeclaration> declaration =
        Declare({gsPosition, {6, 1, 1, 0, "uv"}, {6, 3, 1, 3, "uv"}, gsNormal});
    EXPECT_EQ(declaration->GetElementQuantity(), 4);
    EXPECT_EQ(declaration->FindElement(6, 1), 1) << "the first of two";
    EXPECT_EQ(declaration->FindElement(6, 0), -1);
    EXPECT_EQ(declaration->FindElementByName(String("uv")), 1);
    EXPECT_EQ(declaration->FindElementByName(String("UV")), -1) << "names match exactly";
    EXPECT_EQ(declaration->FindElementByName(String("uv ")), -1);
    EXPECT_EQ(declaration->GetElementTypeOf(6, 1), 1);
    EXPECT_EQ(declaration->GetElementUsageOf(6, 1), 0);
    EXPECT_EQ(declaration->GetElementTypeOf(9, 0), -1);
    EXPECT_EQ(declaration->GetElementUsageOf(9, 0), -1);
    EXPECT_EQ(declaration->GetElementSemantic(3), 3);
    EXPECT_EQ(declaration->GetElementSemanticIndex(1), 1);
    // Getters that take a position answer -1 outside 0..3, while GetElement and GetElementWithName
    // below clamp the position instead.
    EXPECT_EQ(declaration->GetElementType(4), -1);
    EXPECT_EQ(declaration->GetElementType(-1), -1);

    int semantic = -1;
    int type = -1;
    int index = -1;
    int usage = -1;
    String name;
    ASSERT_TRUE(declaration->GetElementWithName(9, semantic, type, index, usage, name));
    EXPECT_EQ(semantic, 3) << "clamped to the last element";
    EXPECT_EQ(name, String("normal"));
    ASSERT_TRUE(declaration->GetElement(-4, semantic, type, index, usage));
    EXPECT_EQ(semantic, 0) << "clamped to the first element";

    // An empty declaration answers false and leaves the outputs alone.
    semantic = 77;
    EXPECT_FALSE(VertexDeclaration().GetElement(0, semantic, type, index, usage));
    EXPECT_FALSE(VertexDeclaration().GetElementWithName(0, semantic, type, index, usage, name));
    EXPECT_EQ(semantic, 77);

    // The byte size of each element type from 0 to 11, the same types AddElement accepts.
    const std::vector<int> sizes = {4, 8, 12, 16, 4, 2, 4, 6, 8, 4, 4, 4};
    for (int t = 0; t < VertexDeclaration::TYPE_QUANTITY; ++t)
    {
        EXPECT_EQ(VertexDeclaration::GetTypeSize(t), sizes[t]) << t;
    }
}

TEST(VertexDeclarationTest, ElementsOutsideTheTablesAreRefused)
{
    // Captures logged messages so the four refusals can be counted and the first one matched
    // exactly.
    TestSupport::LogCapture log;
    VertexDeclaration declaration;
    EXPECT_FALSE(declaration.AddElement(0, 12, 0, 0, String("type 12")));
    EXPECT_FALSE(declaration.AddElement(16, 0, 0, 0, String("semantic 16")));
    EXPECT_FALSE(declaration.AddElement(0, 0, 16, 0, String("index 16")));
    EXPECT_FALSE(declaration.AddElement(-1, 0, 0, 0, String("negative")));
    EXPECT_EQ(declaration.GetElementQuantity(), 0);
    EXPECT_EQ(log.Messages().size(), 4u);
    EXPECT_EQ(log.Messages()[0], "|VertexDeclaration::AddElement: type 12, semantic 0, index 0 is outside the tables");
    // The largest accepted value in each field: type 11, semantic 15, index 15 and usage 3.
    EXPECT_TRUE(declaration.AddElement(15, 11, 15, 3, String("the largest")));

    // The same elements in a file fail the load.
    for (const std::vector<int>& fields : {std::vector<int>{12, 0, 0, 0}, {0, 16, 0, 0}, {0, 0, 16, 0}})
    {
        FileWriter file(9);
        file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.VertexDeclaration").Int(5).Text("bad");
        // The four bytes are type, semantic, index and usage, as in the next test's record,
        // followed by the name and a trailing int.
        file.Int(1).Byte(fields[0]).Byte(fields[1]).Byte(fields[2]).Byte(fields[3]).Text("x").Int(0);
        Stream stream;
        EXPECT_FALSE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
    }
}

TEST(VertexDeclarationTest, RecordIsCountThenFourBytesAndANamePerElement)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.VertexDeclaration").Int(5).Text("layout");
    file.Int(2).Byte(2).Byte(0).Byte(0).Byte(2).Text("position").Byte(1).Byte(6).Byte(1).Byte(3).Text("").Int(0);
    const SmartPointer<VertexDeclaration> loaded = LoadAs<VertexDeclaration>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_TRUE(loaded->IsEqual(*Declare({gsPosition, {6, 1, 1, 3, ""}})));
    // Keys are rebuilt from the loaded elements and sorted, so the uv key 0x01060103 comes before
    // position's 0x02000002, while FindElementByName still finds position at position 0, in file
    // order.
    EXPECT_EQ(KeysOf(*loaded), (std::vector<std::uint32_t>{0x01060103u, 0x02000002u})) << "rebuilt at load";
    EXPECT_EQ(loaded->FindElementByName(String("position")), 0);

    // Names of 8 and 0 characters: 4 + (8 + 8) + (0 + 8) after the Object part.
    const Bytes saved = Save(loaded);
    const std::size_t at = AfterName(saved, "layout");
    // The record as written in the file: the count (4), position (4 + 4 + 8 = 16) and the unnamed
    // element (4 + 4 + 0 = 8), excluding the trailing int in the last 4 bytes.
    const Bytes record(file.Get().end() - 4 - 4 - 16 - 8, file.Get().end() - 4);
    ASSERT_GE(saved.size(), at + record.size());
    EXPECT_EQ(Bytes(saved.begin() + static_cast<long>(at), saved.begin() + static_cast<long>(at + record.size())),
        record);
    // The Object part: 6 + 21 + 12.
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion()), 39 + 4 + 16 + 8);
    EXPECT_EQ(loaded->GetMemorySize(), 67 + 44);
}
