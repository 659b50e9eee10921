/*
 * Checks that a controller on a mesh replaces each weighted vertex with the weight-summed product
 * of its bones' skinning matrices and its bind-pose value. This is tested on plain TriMesh arrays
 * and on lockable vertex streams, with and without the SSE flag. SkinnedSkeleton builds three
 * bones under one root, plus their weights. Attach hands the data to a new controller and puts it
 * on the mesh, after which Update(time) skins. The tests also cover when the bind pose is read,
 * the refusals, handing the matrices to a skinning shader instead of the processor, and the
 * controller's saved record and sizes.
 */
#include "effects/animation/SkinningController.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "effects/animation/SkinningData.h"
#include "effects/shaders/SkinningShader.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/SphereBV.h"
#include "scene/graph/Node.h"
#include "scene/renderer/ShaderConstant.h"
#include "scene/renderer/SkinningEffect.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Sets the four diagonal entries to 1. It is used as every bone's offset, so each skinning matrix
// is just the bone's world transform and the golden values can be traced from the bones' local
// moves alone.
Matrix4f IdentityOffset()
{
    Matrix4f identity;
    for (int i = 0; i < 4; ++i)
    {
        identity(i, i) = 1.0f;
    }
    return identity;
}

// Bone 0 at rest, bone 1 moved by (2, 0, 0), bone 2 turned a quarter about z and
// moved by (0, 2, 0); the quad's four corners weighed: corner 0 on bone 0, corner
// 1 half on bones 1 and 2, corner 2 twice a quarter on bone 2 (a sum of 0.5),
// corner 3 on none.
struct SkinnedSkeleton
{
    // The order of AddBone calls is the bone index the weights name, so bones[i], the weights'
    // bone i and skinning matrix i all refer to the same node.
    SkinnedSkeleton()
    {
        for (int i = 0; i < 3; ++i)
        {
            bones[i] = new Node;
            root->AttachChild(bones[i]);
        }
        bones[1]->mLocal.SetTranslate(Vector3f(2.0f, 0.0f, 0.0f));
        bones[2]->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
        bones[2]->mLocal.SetTranslate(Vector3f(0.0f, 2.0f, 0.0f));
        // World transforms are computed before any Update, since skinning reads the bones' world
        // transforms; tests that move a bone later call this again.
        root->UpdateGeometricState(0.0, true);
        for (const SmartPointer<Node>& bone : bones)
        {
            data->AddBone(bone, IdentityOffset());
        }
        data->SetVertexQuantity(4);
        data->AddWeight(0, 0, 1.0);
        // Corner 1 (1, -1, 0): bone 1 moves it to (3, -1, 0); bone 2 turns it to (1, 1, 0) and
        // moves it to (1, 3, 0). Half of each gives the golden (2, 1, 0).
        data->AddWeight(1, 1, 0.5);
        data->AddWeight(1, 2, 0.5);
        // Two entries on the same bone both count: corner 2 (1, 1, 0) goes to (-1, 3, 0) under
        // bone 2, and 0.25 + 0.25 of that is the golden (-0.5, 1.5, 0), so the weights are not
        // normalised.
        data->AddWeight(2, 2, 0.25);
        data->AddWeight(2, 2, 0.25);
        // The root bone places the world bound's center; UsageCodesAndTheWorldBound expects bone
        // 1's (2, 0, 0).
        data->mRootBone = 1;
        SmartPointer<SphereBV> bound(new SphereBV);
        bound->SetRadius(3.0f);
        data->mModelBound = bound.Get();
    }

    SmartPointer<Node> root{new Node(3, 1)};
    SmartPointer<Node> bones[3];
    SmartPointer<SkinningData> data{new SkinningData};
};

// Bind pose: the quad's corners with normal (1, 0, 0) each.
const Vector3f gsSkinned[4] = {{-1.0f, -1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {-0.5f, 1.5f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
const Vector3f gsNormals[4] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

// Every call makes a new controller, so a mesh passed to Attach twice carries two controllers; the
// tests drive only the one returned.
SmartPointer<SkinningController> Attach(SceneObject* mesh, SkinningData* data, bool sse)
{
    SmartPointer<SkinningController> controller(new SkinningController);
    controller->SetSkinningData(data);
    controller->SetSse(sse);
    mesh->AttachController(controller);
    return controller;
}

// The fixture quad with every normal set to (1, 0, 0), so positions and normals can be checked
// against the two golden arrays.
SmartPointer<TriMesh> SideFacingQuad()
{
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    const Vector3f side(1.0f, 0.0f, 0.0f);
    mesh->mNormals = new Vector3fArray(4, new Vector3f[4]{side, side, side, side});
    return mesh;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The first three floats of each element of a lockable mesh's stream.
std::vector<Vector3f> ReadStream(LockableGeometry& mesh, int semantic)
{
    VertexInterface* vertices = mesh.GetVertexInterface();
    VertexAccess* access = vertices->GetVertexAccess(VertexInterface::READ, semantic, 0);
    std::vector<Vector3f> values;
    // A null access, as for a stream lacking the semantic, leaves the vector empty. In these tests
    // semantic 0 is read as positions and 3 as normals.
    for (int k = 0; access && k < access->mCount; ++k)
    {
        float xyz[3];
        // Copies the bytes instead of casting the element pointer to a Vector3f.
        std::memcpy(xyz, access->GetElement(k), sizeof xyz);
        values.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    vertices->ReleaseVertexAccess(access);
    return values;
}

// Gives the lockable quad's semantic-3 stream (the normals) the value (1, 0, 0) everywhere,
// matching SideFacingQuad so the same golden normals apply.
void WriteNormals(LockableGeometry& mesh)
{
    VertexInterface* vertices = mesh.GetVertexInterface();
    VertexAccess* access = vertices->GetVertexAccess(VertexInterface::WRITE, 3, 0);
    for (int k = 0; k < access->mCount; ++k)
    {
        const float xyz[3] = {1.0f, 0.0f, 0.0f};
        std::memcpy(access->GetElement(k), xyz, sizeof xyz);
    }
    vertices->ReleaseVertexAccess(access);
}

}

TEST(SkinningControllerTest, BothPathsSkinBothMeshKindsToTheGoldenVertices)
{
    // Each pass rebuilds the skeleton and both meshes, so nothing from the plain pass carries into
    // the SSE one.
    for (bool sse : {false, true})
    {
        SCOPED_TRACE(sse ? "SSE" : "plain");
        SkinnedSkeleton skeleton;
        const SmartPointer<TriMesh> mesh = SideFacingQuad();
        const SmartPointer<SkinningController> controller = Attach(mesh, skeleton.data, sse);
        ASSERT_TRUE(controller->Update(1.0));
        for (int v = 0; v < 4; ++v)
        {
            SCOPED_TRACE(v);
            ExpectNear(mesh->mVertices->GetData()[v], gsSkinned[v]);
            ExpectNear(mesh->mNormals->GetData()[v], gsNormals[v]);
        }

        const SmartPointer<LMesh> lockable = LockableQuad(Vector3f(0.0f, 0.0f, 0.0f));
        WriteNormals(*lockable);
        ASSERT_TRUE(Attach(lockable, skeleton.data, sse)->Update(1.0));
        const std::vector<Vector3f> positions = ReadStream(*lockable, 0);
        const std::vector<Vector3f> normals = ReadStream(*lockable, 3);
        // The sizes are asserted first because ReadStream returns an empty vector when a stream
        // cannot be read.
        ASSERT_EQ(positions.size(), 4u);
        ASSERT_EQ(normals.size(), 4u);
        for (int v = 0; v < 4; ++v)
        {
            SCOPED_TRACE(v);
            ExpectNear(positions[v], gsSkinned[v]);
            ExpectNear(normals[v], gsNormals[v]);
        }
    }
}

TEST(SkinningControllerTest, TheBindPoseIsTakenOnce)
{
    for (bool sse : {false, true})
    {
        SkinnedSkeleton skeleton;
        const SmartPointer<TriMesh> mesh = SideFacingQuad();
        const SmartPointer<SkinningController> controller = Attach(mesh, skeleton.data, sse);
        ASSERT_TRUE(controller->Update(1.0));
        // Overwriting after the first Update shows whether later updates start from the captured
        // bind pose or from the current arrays.
        mesh->mVertices->GetData()[0] = Vector3f(50.0f, 50.0f, 50.0f);
        mesh->mVertices->GetData()[3] = Vector3f(50.0f, 50.0f, 50.0f);
        // A repeated time returns false and writes nothing.
        EXPECT_FALSE(controller->Update(1.0)) << "the same time";
        EXPECT_EQ(mesh->mVertices->GetData()[0].x, 50.0f);
        skeleton.bones[0]->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, 1.0f));
        skeleton.root->UpdateGeometricState(0.0, true);
        ASSERT_TRUE(controller->Update(2.0));
        // Bone 0 now moves by (0, 0, 1), so the bind-pose corner (-1, -1, 0) gives (-1, -1, 1),
        // not a value built from the overwritten 50s.
        ExpectNear(mesh->mVertices->GetData()[0], Vector3f(-1.0f, -1.0f, 1.0f));
        EXPECT_EQ(mesh->mVertices->GetData()[3].x, 50.0f) << "a vertex without weights keeps its value";
    }
}

TEST(SkinningControllerTest, PositionsOnlyWithoutNormalsAndVerticesPastTheWeights)
{
    SkinnedSkeleton skeleton;
    // Resetting the vertex quantity empties the old weight lists. With corner 1's earlier halves
    // still counted, vertex 1 would not land on (1, -1, 0) plus bone 1's (2, 0, 0) = (3, -1, 0).
    skeleton.data->SetVertexQuantity(2);
    skeleton.data->AddWeight(0, 1, 1.0);
    skeleton.data->AddWeight(1, 1, 1.0);
    const SmartPointer<TriMesh> mesh = SideFacingQuad();
    // Without a normals array only positions are skinned.
    mesh->mNormals = nullptr;
    ASSERT_TRUE(Attach(mesh, skeleton.data, true)->Update(1.0));
    ExpectNear(mesh->mVertices->GetData()[1], Vector3f(3.0f, -1.0f, 0.0f));
    // Past the two weight lists.
    ExpectNear(mesh->mVertices->GetData()[2], Vector3f(1.0f, 1.0f, 0.0f));

    // A stream with only a position element and two vertices. Both read back as (2, 0, 0), bone
    // 1's translation, as vertices at the origin would under bone 1.
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_DYNAMIC, String("position"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 2));
    SmartPointer<LMesh> lockable(new LMesh(nullptr, vertices));
    ASSERT_TRUE(Attach(lockable, skeleton.data, false)->Update(1.0));
    const std::vector<Vector3f> positions = ReadStream(*lockable, 0);
    ExpectNear(positions[0], Vector3f(2.0f, 0.0f, 0.0f));
    ExpectNear(positions[1], Vector3f(2.0f, 0.0f, 0.0f));
}

TEST(SkinningControllerTest, MoreBonesThanTheTableHoldsTakeThePlainPath)
{
    SkinnedSkeleton skeleton;
    SmartPointer<SkinningData> data(new SkinningData);
    // Only slot 299 holds a node; the null slots count as the identity. SSE is requested, yet
    // corner 0 still ends at (-1, -1, 0) + (2, 0, 0) = (1, -1, 0).
    for (int i = 0; i < 300; ++i)
    {
        data->AddBone(i == 299 ? skeleton.bones[1].Get() : nullptr, IdentityOffset());
    }
    data->SetVertexQuantity(1);
    data->AddWeight(0, 299, 1.0);
    const SmartPointer<TriMesh> mesh = SideFacingQuad();
    const SmartPointer<SkinningController> controller = Attach(mesh, data, true);
    ASSERT_TRUE(controller->Update(1.0));
    ExpectNear(mesh->mVertices->GetData()[0], Vector3f(1.0f, -1.0f, 0.0f));
}

TEST(SkinningControllerTest, UsageCodesAndTheWorldBound)
{
    SkinnedSkeleton skeleton;
    const SmartPointer<TriMesh> mesh = SideFacingQuad();
    SmartPointer<Effect> effect(new Effect);
    // The effect's second coordinate set is null and must be tolerated; only the first set's usage
    // is checked.
    effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(4, new Vector2f[4]{}, 2)));
    effect->mUVs.Append(nullptr);
    mesh->AddEffect(effect);
    mesh->mVertices->SetUsage(2);
    ASSERT_TRUE(Attach(mesh, skeleton.data, true)->Update(1.0));
    // After skinning, positions and normals report usage 0 and the coordinate set 1, while the
    // indices keep usage 2.
    EXPECT_EQ(mesh->mVertices->GetUsage(), 0);
    EXPECT_EQ(mesh->mNormals->GetUsage(), 0);
    EXPECT_EQ(mesh->mIndices->GetUsage(), 2);
    EXPECT_EQ(effect->mUVs[0]->GetUsage(), 1);
    // The model bound about the root bone (bone 1, at (2, 0, 0)).
    EXPECT_EQ(mesh->mWorldBound->GetCenter().x, 2.0f);
    EXPECT_EQ(mesh->mWorldBound->GetRadius(), 3.0f);
}

TEST(SkinningControllerTest, ASkinningShaderTakesTheMatricesAndTheVerticesStay)
{
    SkinnedSkeleton skeleton;
    const SmartPointer<TriMesh> mesh = SideFacingQuad();
    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetSkinningData(skeleton.data);
    SmartPointer<SkinningEffect> skinning(new SkinningEffect);
    skinning->mVertexShader = shader.Get();
    mesh->AddEffect(skinning);
    mesh->AddEffect(SmartPointer<Effect>(new Effect));
    const SmartPointer<SkinningController> controller = Attach(mesh, skeleton.data, true);

    // Bind chooses the current effect. With the skinning effect current, Update fills the shader's
    // constants and leaves corner 1 unskinned at x = 1.
    RecordingRenderer renderer;
    mesh->Bind(&renderer, 0);
    ASSERT_EQ(mesh->GetCurrentEffect(), skinning.Get());
    ASSERT_TRUE(controller->Update(1.0));
    EXPECT_EQ(mesh->mVertices->GetData()[1].x, 1.0f) << "left to the program";
    ASSERT_GT(shader->mConstants.GetQuantity(), 0);
    // Bone 1's three rows from register 8 + 3: its translation ends the first row.
    EXPECT_EQ(shader->mConstants[0]->GetData()[4 * 3 + 3], 2.0f);

    // A renderer that refuses the skinning effect: the next alternative, and the
    // processor skins.
    RecordingRenderer refusing;
    refusing.mRefusedEffects.insert(skinning);
    mesh->Bind(&refusing, 0);
    ASSERT_NE(mesh->GetCurrentEffect(), skinning.Get());
    // A new time, since a repeated time would return false and skip the skinning.
    ASSERT_TRUE(controller->Update(2.0));
    ExpectNear(mesh->mVertices->GetData()[1], gsSkinned[1]);
}

TEST(SkinningControllerTest, AnotherVertexProgramSkinsOnTheProcessor)
{
    SkinnedSkeleton skeleton;
    const SmartPointer<TriMesh> mesh = SideFacingQuad();
    SmartPointer<ShaderEffect> effect(new ShaderEffect);
    effect->mVertexShader = new VertexShader;
    mesh->AddEffect(effect);
    RecordingRenderer renderer;
    mesh->Bind(&renderer, 0);
    ASSERT_EQ(mesh->GetCurrentEffect(), effect.Get());
    // A vertex program that is not a SkinningShader leaves skinning to the processor, as corner 1
    // reaching (2, 1, 0) shows.
    ASSERT_TRUE(Attach(mesh, skeleton.data, false)->Update(1.0));
    ExpectNear(mesh->mVertices->GetData()[1], gsSkinned[1]);
}

TEST(SkinningControllerTest, RefusalsAndTheSwitch)
{
    SkinnedSkeleton skeleton;
    SmartPointer<Node> node(new Node);
    // Update returns false for an owner that is not a mesh and for null skinning data.
    EXPECT_FALSE(Attach(node, skeleton.data, true)->Update(1.0)) << "no mesh";
    const SmartPointer<TriMesh> mesh = SideFacingQuad();
    EXPECT_FALSE(Attach(mesh, nullptr, true)->Update(1.0)) << "no skinning data";
    const SmartPointer<SkinningController> controller = Attach(mesh, skeleton.data, true);
    // SetEnabled is static, a switch shared by every controller. The next check is an EXPECT, not
    // an ASSERT, so a failure there cannot skip turning it back on.
    SkinningController::SetEnabled(false);
    // While disabled, Update still reports true, but corner 1 stays at x = 1.
    EXPECT_TRUE(controller->Update(2.0));
    SkinningController::SetEnabled(true);
    EXPECT_EQ(mesh->mVertices->GetData()[1].x, 1.0f);
    EXPECT_TRUE(controller->Update(3.0));
    ExpectNear(mesh->mVertices->GetData()[1], gsSkinned[1]);
}

TEST(SkinningControllerTest, Record)
{
    SmartPointer<SkinningController> controller(new SkinningController);
    controller->SetName(String("c"));
    // Without data, the saved record loads back with null data.
    EXPECT_EQ(LoadAs<SkinningController>(Save(controller))->GetSkinningData(), nullptr);
    controller->SetSkinningData(SmartPointer<SkinningData>(new SkinningData));
    const Bytes bytes = Save(controller);
    EXPECT_NE(ReadInt(bytes, AfterName(bytes, "c") + 4 + 41), 0) << "the data's id after the Controller part";
    // The disk size is checked as the sum of the record's parts, including the 41-byte Controller
    // part that the id check above skips.
    EXPECT_EQ(controller->GetDiskSize(StreamVersion()), 4 + 22 + 4 + 4 + 1 + 4 + 41 + 4);
    EXPECT_EQ(controller->GetMemorySize(), 62 + 52 + 64);
    EXPECT_NE(LoadAs<SkinningController>(bytes)->GetSkinningData(), nullptr);
}
