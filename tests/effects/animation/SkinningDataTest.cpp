/*
 * Checks the bone and weight table that skinning reads: each bone is a node pointer with an offset
 * matrix, and each vertex is a list of (bone, weight) pairs. The skinning matrix applies the
 * offset and then the bone's world transform. The tests pin the saved record byte by byte and its
 * sizes, the clamping of out-of-range lookups, and the refusal of weights that name no bone or
 * vertex. They also cover load failure on counts the bytes cannot back, and the linking of bone
 * references to nodes saved elsewhere in the same stream. FileWriter builds raw records to feed
 * the loader.
 */
#include "effects/animation/SkinningData.h"

#include "ObjectFiles.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/bounds/SphereBV.h"
#include "scene/graph/Node.h"
#include "support/LogCapture.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// An identity matrix with the move in column 3, so Transform of (x, y, z, 1) adds (x, y, z), and
// the saved rows end rows 0 to 2 with it.
Matrix4f Translation(float x, float y, float z)
{
    Matrix4f matrix;
    for (int i = 0; i < 4; ++i)
    {
        matrix(i, i) = 1.0f;
    }
    matrix(0, 3) = x;
    matrix(1, 3) = y;
    matrix(2, 3) = z;
    return matrix;
}

// A skinning data record named "s" without controllers, from its bone count on.
FileWriter SkinningRecord()
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.SkinningData").Int(5).Text("s").Int(0);
    return file;
}

// Entries 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix written row by row, so i % 5 == 0
// writes the identity.
FileWriter& Identity16(FileWriter& file)
{
    for (int i = 0; i < 16; ++i)
    {
        file.Float(i % 5 == 0 ? 1.0f : 0.0f);
    }
    return file;
}

}

TEST(SkinningDataTest, RecordAndSizes)
{
    SmartPointer<SkinningData> data(new SkinningData);
    data->SetName(String("s"));
    data->AddBone(nullptr, Translation(1.0f, 2.0f, 3.0f));
    data->SetVertexQuantity(2);
    // Vertex 0 of 2 weighs bone 0 by 0.5; vertex 1 gets no weights.
    ASSERT_TRUE(data->AddWeight(0, 0, 0.5));
    data->mRootBone = 0;
    // A bone's id and its offset matrix row by row; per vertex its weights; the
    // root; a zero id for the absent model bound.
    FileWriter expected;
    // Bone count 1, then the null bone's id 0, then its offset matrix with the translation (1, 2,
    // 3) ending rows 0 to 2.
    expected.Int(1).Int(0);
    for (float value : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
    {
        expected.Float(value);
    }
    expected.Int(2).Int(1).Int(0).Int(0).Int(0x3FE00000).Int(0).Int(0).Int(0).Int(0);
    EXPECT_EQ(AfterSceneObject(Save(data), "s"), expected.Get());
    const int sceneObjectPart = 1 + 16 + 16;
    EXPECT_EQ(data->GetDiskSize(StreamVersion()) - sceneObjectPart, 16 + 68 + (4 + 12) + 4);
    EXPECT_EQ(data->GetMemorySize(), 62 + 68);
}

TEST(SkinningDataTest, TheSkinningMatrixTakesTheOffsetThenTheBonesWorld)
{
    SmartPointer<Node> bone(new Node);
    bone->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.5f * 3.14159265f));
    bone->mLocal.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    bone->UpdateGeometricState(0.0, true);
    SmartPointer<SkinningData> data(new SkinningData);
    data->AddBone(bone, Translation(0.0f, 0.0f, 5.0f));
    // (1, 0, 0) -> offset (1, 0, 5) -> turned (0, 1, 5) -> moved (10, 1, 5).
    const Vector4f skinned = data->GetSkinningMatrix(0).Transform(Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(skinned.x, 10.0f, 1e-5f);
    EXPECT_NEAR(skinned.y, 1.0f, 1e-5f);
    EXPECT_NEAR(skinned.z, 5.0f, 1e-5f);
    EXPECT_EQ(skinned.w, 1.0f);
    // Indices are clamped; an empty slot and no bones count as the identity.
    EXPECT_EQ(data->GetSkinningMatrix(7).Transform(Vector4f(1, 0, 0, 1)).x, skinned.x);
    data->AddBone(nullptr, Translation(0.0f, 3.0f, 0.0f));
    // The null bone in slot 1 leaves only its offset, which moves the origin to y = 3.
    EXPECT_EQ(data->GetSkinningMatrix(1).Transform(Vector4f(0, 0, 0, 1)).y, 3.0f);
    EXPECT_EQ(SmartPointer<SkinningData>(new SkinningData)->GetSkinningMatrix(0).Transform(Vector4f(2, 0, 0, 1)).x,
        2.0f);
    EXPECT_EQ(data->GetRootBone(), bone) << "root bone -1 reads bone 0";
}

TEST(SkinningDataTest, WeightsNameTheDatasBones)
{
    SmartPointer<SkinningData> data(new SkinningData);
    data->AddBone(nullptr, Matrix4f());
    data->SetVertexQuantity(2);
    // Bone 1 of 1 and bone -1 are out of range, and vertex 2 of 2 is past the table; each is
    // refused with false.
    EXPECT_FALSE(data->AddWeight(0, 1, 1.0));
    EXPECT_FALSE(data->AddWeight(0, -1, 1.0));
    EXPECT_FALSE(data->AddWeight(2, 0, 1.0));
    EXPECT_TRUE(data->AddWeight(1, 0, 0.25));
    EXPECT_EQ(data->GetVertexWeights(0).GetQuantity(), 0);
    // Index 5 of 2 reads vertex 1, which holds the one accepted weight.
    EXPECT_EQ(data->GetVertexWeights(5).GetQuantity(), 1) << "clamped to the last vertex";
    EXPECT_EQ(SmartPointer<SkinningData>(new SkinningData)->GetVertexWeights(0).GetQuantity(), 0);

    // A file whose weight names bone 3 of 1 loses its weights at link.
    FileWriter file = SkinningRecord();
    Identity16(file.Int(1).Int(0));
    // Vertex quantity 2. Vertex 0 weighs bone 0 and vertex 1 weighs bone 3, which one bone cannot
    // cover; the load itself succeeds and the check waits for link.
    file.Int(2).Int(1).Int(0).Int(0).Int(0x3FF00000).Int(1).Int(3).Int(0).Int(0x3FF00000).Int(0).Int(0).Int(0);
    TestSupport::LogCapture log;
    const SmartPointer<SkinningData> loaded = LoadAs<SkinningData>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|SkinningData::Link: 's' weighs vertex 1 with bone 3 of 1; "
                                                       "its weights are dropped"});
    // Every weight list is dropped, not only vertex 1's, while the bone stays.
    EXPECT_EQ(loaded->GetVertexQuantity(), 0);
    EXPECT_EQ(loaded->GetBoneQuantity(), 1);
}

TEST(SkinningDataTest, CountsTheDataCannotHoldFailTheLoad)
{
    // Each of the four files ends short of what its counts claim: a second bone with no bytes,
    // 100000 vertices, three weights on one vertex, or a count of -1.
    FileWriter bones = SkinningRecord();
    bones.Int(2).Int(0);
    Identity16(bones).Int(0).Int(0).Int(0).Int(0);
    FileWriter vertices = SkinningRecord();
    vertices.Int(0).Int(100000).Int(0).Int(0).Int(0).Int(0);
    FileWriter weights = SkinningRecord();
    weights.Int(0).Int(1).Int(3).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    FileWriter negative = SkinningRecord();
    negative.Int(0).Int(1).Int(-1).Int(0).Int(0).Int(0);
    for (const FileWriter* file : {&bones, &vertices, &weights, &negative})
    {
        Stream stream;
        // Load itself must fail; no Link is attempted.
        EXPECT_FALSE(stream.Load(file->Get().data(), static_cast<int>(file->Get().size())));
    }
}

TEST(SkinningDataTest, BonesAndTheModelBoundComeBackLinked)
{
    SmartPointer<Node> skeleton(new Node);
    SmartPointer<Node> bone(new Node);
    bone->SetName(String("bone"));
    skeleton->AttachChild(bone);
    SmartPointer<SkinningData> data(new SkinningData);
    data->AddBone(bone, Translation(1.0f, 0.0f, 0.0f));
    data->mModelBound = new SphereBV;
    Stream stream;
    // The data is inserted before the skeleton, so its bone id names a node read after it, which
    // only Link can resolve.
    stream.Insert(data);
    stream.Insert(skeleton);
    const Bytes bytes = TestSupport::SaveStream(stream);
    Stream loaded;
    ASSERT_TRUE(loaded.Load(bytes.data(), static_cast<int>(bytes.size())) && loaded.Link(nullptr));
    auto* loadedData = DynamicCast<SkinningData>(loaded.GetObjectAt(0));
    auto* loadedSkeleton = DynamicCast<Node>(loaded.GetObjectAt(1));
    ASSERT_NE(loadedData, nullptr);
    ASSERT_NE(loadedSkeleton, nullptr);
    // The loaded data's bone is the very node loaded as the skeleton's child.
    EXPECT_EQ(loadedData->GetBone(0).Get(), loadedSkeleton->GetChild(0).Get());
    EXPECT_NE(loadedData->mModelBound.Get(), nullptr);
}
