/*
 * Tests LineBatch: the arrays, identity indices, colour effect and sizes that a new batch starts
 * with, how the line mode read from a record picks the geometry type and is saved back, and
 * whether a loaded batch's data accessors point into the arrays that the load produced. Records
 * are built with FileWriter and read with LoadAs, and Save with ReadInt checks what is written.
 */
#include "effects/geometry/LineBatch.h"

#include "ObjectFiles.h"
#include "effects/texture/VertexColorEffect.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/SphereBV.h"
#include "scene/geometry/TriMesh.h"

#include <gtest/gtest.h>

using namespace Wm3;
using namespace SceneTest;

TEST(LineBatchTest, ANewBatchHoldsTransparentBlackVerticesInOrder)
{
    SmartPointer<LineBatch> batch(new LineBatch);
    // Line mode 0 goes with geometry type 1; the next test gives the other pairs.
    EXPECT_EQ(batch->GetGeometryType(), 1);
    EXPECT_EQ(batch->GetLineMode(), 0);
    // mColor starts green even though the per-vertex colours checked below start transparent
    // black.
    EXPECT_EQ(batch->mColor, ColorRGB(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(batch->mCount, 0);
    ASSERT_EQ(batch->GetCapacity(), 1024);
    ASSERT_NE(batch->mVertices.Get(), nullptr);
    ASSERT_NE(batch->mIndices.Get(), nullptr);
    EXPECT_EQ(batch->mVertices->GetQuantity(), 1024);
    EXPECT_EQ(batch->mVertices->GetUsage(), 1);
    ASSERT_EQ(batch->mIndices->GetQuantity(), 1024);
    // Index i is i, so the lines take the vertices in order.
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ(batch->GetIndexData()[i], i);
    }
    VertexColorEffect* effect = batch->GetColorEffect();
    ASSERT_NE(effect, nullptr);
    // The colour effect is the batch's one effect, at slot 0.
    EXPECT_EQ(batch->GetEffectQuantity(), 1);
    EXPECT_EQ(batch->GetEffect(0), effect);
    ASSERT_NE(effect->mColorRGBAs.Get(), nullptr);
    ASSERT_EQ(effect->mColorRGBAs->GetQuantity(), 1024);
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ(batch->GetColorData()[i], ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // The accessor points at the array's own storage.
    EXPECT_EQ(batch->GetVertexData(), batch->mVertices->GetData());
    // The bound is the sphere's default until it is updated.
    SphereBV sphere;
    EXPECT_EQ(batch->mModelBound->GetRadius(), sphere.GetRadius());

    // "Wm3.LineBatch" is two letters longer than "Wm3.TriMesh", and its Spatial part
    // holds the colour effect.
    TriMesh mesh;
    EXPECT_EQ(batch->GetDiskSize(StreamVersion()) - mesh.GetDiskSize(StreamVersion()), 8 + 2 + 4);
    EXPECT_EQ(batch->GetMemorySize() - mesh.GetMemorySize(), 40);
}

TEST(LineBatchTest, TheLineModeOfTheRecordChoosesTheGeometryType)
{
    struct Case
    {
        int mode;
        int type;
    };
    // Modes 0, 1 and 2 give types 1, 2 and 3; an unknown mode such as 7 gives type 1, as mode 0
    // does.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {7, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        FileWriter file(9);
        file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.LineBatch").Int(1).Text("batch").Int(0);
        file.Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
        file.Int(0).Int(0).Int(0).Int(0);
        // The batch's own fields: count 5, then the mode, then a zero.
        file.Int(5).Int(c.mode).Int(0);
        const SmartPointer<LineBatch> batch = LoadAs<LineBatch>(file.Get());
        ASSERT_NE(batch.Get(), nullptr);
        EXPECT_EQ(batch->GetGeometryType(), c.type);
        EXPECT_EQ(batch->GetLineMode(), c.mode);
        EXPECT_EQ(batch->mCount, 5);
        // A record without arrays leaves nothing to write into.
        EXPECT_EQ(batch->GetCapacity(), 0);
        EXPECT_EQ(batch->GetVertexData(), nullptr);

        const Bytes saved = Save(batch);
        const std::size_t at = AfterName(saved, "batch") + 153 + 16;
        // Saving writes the count and the mode back in the order they were read.
        EXPECT_EQ(ReadInt(saved, at), 5);
        EXPECT_EQ(ReadInt(saved, at + 4), c.mode);
    }
}

// A batch that kept pointers into the arrays its constructor made would write, once
// loaded, into arrays the load had replaced and freed.
TEST(LineBatchTest, ALoadedBatchWritesIntoTheArraysItDraws)
{
    SmartPointer<LineBatch> batch(new LineBatch);
    // Six vertices replace the 1024 the constructor made, so a capacity of 6 after loading can
    // only come from the loaded array.
    batch->mVertices = new Vector3fArray(6, new Vector3f[6]{}, 1);
    // OPEN_STRIP is the mode that gives geometry type 2.
    batch->SetLineMode(LineBatch::OPEN_STRIP);
    const SmartPointer<LineBatch> loaded = LoadAs<LineBatch>(Save(batch));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetGeometryType(), 2);
    EXPECT_EQ(loaded->GetCapacity(), 6);
    EXPECT_EQ(loaded->GetVertexData(), loaded->mVertices->GetData());
    EXPECT_EQ(loaded->GetIndexData(), loaded->mIndices->GetData());
    ASSERT_EQ(loaded->GetEffectQuantity(), 1);
    EXPECT_EQ(loaded->GetColorEffect(), loaded->GetEffect(0));
    // The colour pointer follows the loaded effect's array, just as the vertex and index pointers
    // follow the loaded arrays.
    EXPECT_EQ(loaded->GetColorData(), loaded->GetColorEffect()->mColorRGBAs->GetData());
    // Writes through the accessors must land in the loaded arrays; a pointer left from
    // construction would leave mVertices unchanged.
    loaded->GetVertexData()[5] = Vector3f(1.0f, 2.0f, 3.0f);
    loaded->GetColorData()[5] = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(loaded->mVertices->GetData()[5].y, 2.0f);
}
