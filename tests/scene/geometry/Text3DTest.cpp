/*
 * Checks a fresh Text3D against fixed expectations: no vertex or index arrays, empty text, no
 * resources, zero counters, a fixed table of layout values, and unit scales that Reset replaces.
 * Memory and disk sizes are measured as differences from a default TriMesh, and a save is
 * inspected at fixed offsets past the object's name. A second test reads the two glyph tables
 * through the class.
 */
#include "scene/geometry/Text3D.h"

#include "ObjectFiles.h"
#include "foundation/objectfile/StreamVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

TEST(Text3DTest, ANewTextHasNoArraysAndTheLayoutDefaults)
{
    SmartPointer<Text3D> text(new Text3D);
    EXPECT_EQ(text->mVertices.Get(), nullptr);
    EXPECT_EQ(text->mIndices.Get(), nullptr);
    EXPECT_EQ(text->GetText().GetLength(), 0);
    EXPECT_EQ(text->GetFirstResource(), nullptr);
    EXPECT_EQ(text->GetSecondResource(), nullptr);
    EXPECT_EQ(std::vector<int>(text->GetCounters(), text->GetCounters() + 4), std::vector<int>({0, 0, 0, 0}));
    const std::vector<float> layout = {1.0f, 0.07692308f, 0, -13, 0, 10, 0, 0, 0, -15, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0,
        0, 1, 0};
    for (int i = 0; i < Text3D::LAYOUT_VALUES; ++i)
    {
        // Streaming i names the failing index, which the loop alone would not show.
        EXPECT_FLOAT_EQ(text->GetLayoutValue(i), layout[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(text->GetScale(0), 1.0f);
    EXPECT_EQ(text->GetScale(1), 1.0f);
    // Reset takes the scales in order: the first becomes GetScale(0), the second GetScale(1).
    text->Reset(2.5f, 0.5f);
    EXPECT_EQ(text->GetScale(0), 2.5f);
    EXPECT_EQ(text->GetScale(1), 0.5f);

    TriMesh mesh;
    // Subtracting a default TriMesh leaves only the size Text3D adds on top of it.
    EXPECT_EQ(text->GetMemorySize() - mesh.GetMemorySize(), 132);
    // The TriMesh record under a type name one letter shorter.
    EXPECT_EQ(text->GetDiskSize(StreamVersion()) - mesh.GetDiskSize(StreamVersion()), -1);

    // Saved, only the Geometry record follows the Spatial part: four ids, 0 but for
    // the model bound's.
    text->SetName(String("text"));
    const Bytes saved = Save(text);
    const std::size_t at = AfterName(saved, "text") + 153;
    ASSERT_LE(at + 16, saved.size());
    EXPECT_EQ(ReadInt(saved, at), 0);
    // The bound's id sits third, between zero ids on both sides.
    EXPECT_NE(ReadInt(saved, at + 8), 0);
    EXPECT_EQ(ReadInt(saved, at + 4), 0);
    EXPECT_EQ(ReadInt(saved, at + 12), 0);
}

TEST(Text3DTest, TheGlyphTablesHaveOneBucketAndStayEmpty)
{
    // Both tables hold one bucket and no entries.
    EXPECT_EQ(Text3D::GetGlyphArrays().GetTableSize(), 1);
    EXPECT_EQ(Text3D::GetGlyphNumbers().GetTableSize(), 1);
    EXPECT_EQ(Text3D::GetGlyphArrays().GetQuantity(), 0);
    EXPECT_EQ(Text3D::GetGlyphNumbers().GetQuantity(), 0);
    EXPECT_STREQ(Text3D::GetGlyphArrays().GetKeyTypeName(false), "Char");
    EXPECT_STREQ(Text3D::GetGlyphArrays().GetValueTypeName(false), "Array");
    EXPECT_STREQ(Text3D::GetGlyphNumbers().GetValueTypeName(false), "Int");
}
