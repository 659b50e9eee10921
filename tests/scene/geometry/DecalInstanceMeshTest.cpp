#include "scene/geometry/DecalInstanceMesh.h"

#include "ObjectFiles.h"
#include "RecordingRenderer.h"
#include "SceneFixtures.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/Node.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

using V = std::vector<float>;

// A decal mesh of the given instances (size 1 each) with room for `quads` quads,
// an effect with coordinates and colours, bound to the rig's renderer, seen by
// the rig's camera at the origin looking down -z.
struct InstanceQuadRig
{
    InstanceQuadRig(const std::vector<Vector3f>& instances, int quads, int mode)
    {
        const int count = static_cast<int>(instances.size());
        SmartPointer<VertexDeclaration> positions(new VertexDeclaration);
        positions->AddElement(0, 2, 0, VertexDeclaration::USAGE_DYNAMIC, String("position"));
        SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_DYNAMIC, 6 * quads));
        mMesh = new DecalInstanceMesh(indices, SmartPointer<VertexInterface>(new VertexInterface(positions,
            4 * quads)));
        SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
        streams->AddElement(6, 1, 0, VertexDeclaration::USAGE_DYNAMIC, String("uv"));
        streams->AddElement(4, 4, 0, VertexDeclaration::USAGE_DYNAMIC, String("colour"));
        SmartPointer<LockableEffect> effect(new LockableEffect);
        effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 4 * quads)));
        mMesh->AddLockableEffect(effect);

        mMesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(count, new Vector3f[count], 1)));
        mMesh->SetInstanceArray(2, SmartPointer<FloatArray>(new FloatArray(count, new float[count](), 1)));
        mMesh->SetInstanceArray(3, SmartPointer<FloatArray>(new FloatArray(count, new float[count](), 1)));
        mMesh->mSizes = new FloatArray(count, new float[count](), 1);
        mMesh->mTiles = new IntArray(count, new int[count](), 1);
        mMesh->mSecondVectors = new Vector3fArray(count, new Vector3f[count]{}, 1);
        for (int i = 0; i < count; ++i)
        {
            mMesh->GetPositions()->GetData()[i] = instances[i];
            mMesh->mSizes->GetData()[i] = 1.0f;
            Alphas()[i] = 1.0f;
        }
        mMesh->SetInstanceQuantity(count);
        mMesh->mMode = mode;
        mMesh->UpdateGeometricState(0.0, true);
        mMesh->Bind(&mRig.mRenderer, 0);
    }

    float* Parameters() { return static_cast<FloatArray*>(mMesh->GetInstanceArray(2))->GetData(); }
    float* Alphas() { return static_cast<FloatArray*>(mMesh->GetInstanceArray(3))->GetData(); }

    void Update()
    {
        mRig.mRenderer.ClearCalls();
        mMesh->UpdateInstances(mRig.mCamera);
    }

    // The floats of a stream's first `vertices` vertices.
    static V Read(VertexInterface* streams, int semantic, int vertices, int floats)
    {
        VertexAccess* access = streams->GetVertexAccessRange(VertexInterface::READ, semantic, 0, 0, vertices);
        V values(static_cast<std::size_t>(vertices * floats));
        for (int k = 0; k < vertices; ++k)
        {
            std::memcpy(values.data() + k * floats, access->GetElement(k), sizeof(float) * floats);
        }
        streams->ReleaseVertexAccess(access);
        return values;
    }

    V QuadCorners(int quad)
    {
        const V all = Read(mMesh->GetVertexInterface(), 0, 4 * quad + 4, 3);
        return V(all.begin() + 12 * quad, all.end());
    }
    V QuadUVs(int quad)
    {
        const V all = Read(mMesh->GetLockableEffects()[0]->GetVertexInterface(), 6, 4 * quad + 4, 2);
        return V(all.begin() + 8 * quad, all.end());
    }
    std::uint32_t QuadColor(int quad, int corner)
    {
        VertexInterface* streams = mMesh->GetLockableEffects()[0]->GetVertexInterface();
        VertexAccess* access = streams->GetVertexAccess(VertexInterface::READ, 4, 0);
        std::uint32_t color = 0;
        std::memcpy(&color, access->GetElement(4 * quad + corner), sizeof(color));
        streams->ReleaseVertexAccess(access);
        return color;
    }
    int IndexCount() const { return mMesh->GetIndexInterface()->GetActiveQuantity(); }

    SceneRig mRig;
    SmartPointer<DecalInstanceMesh> mMesh;
};

void ExpectQuadNear(const V& actual, const V& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "at " << i;
    }
}

}

TEST(DecalInstanceMeshTest, CameraFacingAndAxisAlignedQuadsFollowTheCamera)
{
    // Mode 0: right (1, 0, 0) and up (0, 1, 0), an unrotated mesh, size 1.
    InstanceQuadRig facing({Vector3f(0.0f, 0.0f, 0.0f)}, 1, DecalInstanceMesh::CAMERA_FACING);
    facing.Update();
    ExpectQuadNear(facing.QuadCorners(0), {1, -1, 0, 1, 1, 0, -1, 1, 0, -1, -1, 0});
    EXPECT_EQ(facing.IndexCount(), 6);
    EXPECT_EQ(facing.mMesh->GetInstanceFlag(0), 0);

    // The size scale and the instance's size multiply; the mesh's translation is
    // taken off the world position.
    facing.mMesh->mSizeScale = 2.0f;
    facing.mMesh->mSizes->GetData()[0] = 0.5f;
    facing.mMesh->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    facing.mMesh->UpdateGeometricState(0.0, true);
    facing.Update();
    ExpectQuadNear(facing.QuadCorners(0), {1, -1, 5, 1, 1, 5, -1, 1, 5, -1, -1, 5});

    // Mode 3: axis (0, 2, 0) of length 2 seen from the eye along +z: E = 3 (0, 1, 0),
    // X = (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
    InstanceQuadRig axis({Vector3f(0.0f, 0.0f, -10.0f)}, 1, DecalInstanceMesh::AXIS_ALIGNED);
    axis.mMesh->mSecondVectors->GetData()[0] = Vector3f(0.0f, 2.0f, 0.0f);
    axis.Update();
    ExpectQuadNear(axis.QuadCorners(0), {1, -3, -10, 1, 3, -10, -1, 3, -10, -1, -3, -10});
}

// An application's call without a camera has nothing to face: in every mode the
// quads and the instance flags are left as they were.
TEST(DecalInstanceMeshTest, WithoutACameraNothingIsWritten)
{
    for (int mode : {DecalInstanceMesh::CAMERA_FACING, DecalInstanceMesh::OBJECT_STREAK,
             DecalInstanceMesh::CAMERA_STREAK, DecalInstanceMesh::AXIS_ALIGNED})
    {
        SCOPED_TRACE(mode);
        InstanceQuadRig rig({Vector3f(0.0f, 0.0f, -10.0f)}, 1, mode);
        rig.mMesh->mSecondVectors->GetData()[0] = Vector3f(0.0f, 2.0f, 0.0f);
        rig.Update();
        const V corners = rig.QuadCorners(0);
        const int flag = rig.mMesh->GetInstanceFlag(0);
        const int indices = rig.IndexCount();
        rig.mMesh->UpdateInstances(nullptr);
        EXPECT_EQ(rig.QuadCorners(0), corners);
        EXPECT_EQ(rig.mMesh->GetInstanceFlag(0), flag);
        EXPECT_EQ(rig.IndexCount(), indices);
    }
}

TEST(DecalInstanceMeshTest, StreaksPackTheVisibleInstances)
{
    // The first instance lies behind the camera, the second stands still in front:
    // only the second gets a quad, packed into quad 0, along the camera's up and
    // right with half-length s.
    InstanceQuadRig streaks({Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -10.0f)}, 2, DecalInstanceMesh::OBJECT_STREAK);
    streaks.Update();
    EXPECT_EQ(streaks.IndexCount(), 6) << "6 indices fewer for the hidden instance";
    EXPECT_EQ(streaks.mMesh->GetInstanceFlag(0), 1);
    EXPECT_EQ(streaks.mMesh->GetInstanceFlag(1), 0);
    ExpectQuadNear(streaks.QuadCorners(0), {1, 1, -10, -1, 1, -10, -1, -1, -10, 1, -1, -10});

    // Mode 2 with a still instance and a camera that moved far since the last
    // frame: the streak's half-length is capped at (8 + 1) s; within the band of 3
    // past the near plane, at e.z = 2.5, the capped length 8 is halved.
    const struct
    {
        float z;
        float halfLength;
    } moved[] = {{-10.0f, 8.0f + 1.0f}, {-2.5f, 4.0f + 1.0f}};
    for (const auto& c : moved)
    {
        SCOPED_TRACE(c.z);
        InstanceQuadRig moving({Vector3f(0.0f, 0.0f, c.z)}, 1, DecalInstanceMesh::CAMERA_STREAK);
        moving.mMesh->mPreviousCameraFrame = moving.mRig.mCamera->mWorld;
        moving.mMesh->mPreviousCameraFrame.SetTranslate(Vector3f(100.0f, 0.0f, 0.0f));
        moving.Update();
        ASSERT_EQ(moving.IndexCount(), 6);
        const V corners = moving.QuadCorners(0);
        const Vector3f along(corners[0] - corners[9], corners[1] - corners[10], corners[2] - corners[11]);
        EXPECT_NEAR(along.Length(), 2.0f * c.halfLength, 1e-3f);
        EXPECT_EQ(moving.mMesh->mPreviousCameraFrame.GetTranslate().x, 0.0f) << "the camera's frame is remembered";
    }

    // Within the band past the near plane the streak shrinks: e.z = 1.25 is half
    // way through mode 1's band of 0.5.
    InstanceQuadRig nearby({Vector3f(0.0f, 0.0f, -1.25f)}, 1, DecalInstanceMesh::OBJECT_STREAK);
    nearby.mMesh->mSecondVectors->GetData()[0] = Vector3f(-1.0f, 0.0f, 0.0f);
    nearby.Update();
    const V shrunk = nearby.QuadCorners(0);
    EXPECT_NEAR(shrunk[0] - shrunk[9], 2.0f * (1.0f + 2.0f), 1e-3f) << "len 4 halved, plus 1";
}

// The Part draws n quads of whatever the buffer held for a mode outside 0 to 3,
// writes n quads whatever room the buffers and arrays have, and divides by the
// tiles per row.
TEST(DecalInstanceMeshTest, QuadsStayWithinTheModeAndTheBuffers)
{
    InstanceQuadRig unknown({Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f)}, 2, 7);
    unknown.Update();
    EXPECT_EQ(unknown.IndexCount(), 0);
    EXPECT_EQ(unknown.mMesh->GetInstanceFlag(0), 1);
    EXPECT_TRUE(Only(unknown.mRig.mRenderer.GetCalls(), "PackColorRGBA").empty());

    for (int mode : {DecalInstanceMesh::CAMERA_FACING, DecalInstanceMesh::AXIS_ALIGNED,
             DecalInstanceMesh::OBJECT_STREAK})
    {
        SCOPED_TRACE(mode);
        InstanceQuadRig cramped({Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f), Vector3f(2.0f, 0.0f, -10.0f)},
            1, mode);
        cramped.mMesh->mTilesPerRow = 4;
        cramped.Update();
        EXPECT_EQ(cramped.IndexCount(), 6);
        EXPECT_EQ(cramped.mMesh->GetInstanceFlag(1), 1);
        EXPECT_EQ(Only(cramped.mRig.mRenderer.GetCalls(), "PackColorRGBA").size(), 1u);
    }

    // No atlas columns (a file may say so) write no coordinates instead of
    // dividing by zero.
    InstanceQuadRig columnless({Vector3f(0.0f, 0.0f, -10.0f)}, 1, DecalInstanceMesh::CAMERA_FACING);
    columnless.mMesh->mTilesPerRow = 0;
    columnless.Update();
    EXPECT_EQ(columnless.QuadUVs(0), V(8, 0.0f));

    // Arrays shorter than the instance quantity (a file may hold such) bound it.
    InstanceQuadRig shortSizes({Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f)}, 2,
        DecalInstanceMesh::CAMERA_FACING);
    shortSizes.mMesh->mSizes->SetQuantity(1);
    shortSizes.Update();
    EXPECT_EQ(shortSizes.IndexCount(), 6);
    shortSizes.mMesh->mSizes = nullptr;
    shortSizes.Update();
    EXPECT_EQ(shortSizes.IndexCount(), 0);
}

TEST(DecalInstanceMeshTest, AtlasTilesPickTheCoordinates)
{
    struct Case
    {
        int mode;
        V uvs;
    };
    // Tile 5 of 4 per row, 0.25 x 0.25: column 1, row 1, uMin = vMin = 0.25.
    const Case cases[] = {
        {DecalInstanceMesh::CAMERA_FACING, {0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.25f, 0.5f, 0.5f}},
        {DecalInstanceMesh::AXIS_ALIGNED, {0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.25f}},
        {DecalInstanceMesh::OBJECT_STREAK, {0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        InstanceQuadRig atlas({Vector3f(0.0f, 0.0f, 10.0f), Vector3f(0.0f, 0.0f, -10.0f)}, 2, c.mode);
        atlas.mMesh->mTilesPerRow = 4;
        atlas.mMesh->mTileWidth = 0.25f;
        atlas.mMesh->mTileHeight = 0.25f;
        atlas.mMesh->mTiles->GetData()[0] = 2;
        atlas.mMesh->mTiles->GetData()[1] = 5;
        atlas.mMesh->mSecondVectors->GetData()[0] = Vector3f(0.0f, 1.0f, 0.0f);
        atlas.mMesh->mSecondVectors->GetData()[1] = Vector3f(0.0f, 1.0f, 0.0f);
        atlas.Update();
        // The streak hides the instance behind the camera: tile 5 moves to quad 0.
        EXPECT_EQ(atlas.QuadUVs(c.mode == DecalInstanceMesh::OBJECT_STREAK ? 0 : 1), c.uvs);
    }
}

TEST(DecalInstanceMeshTest, ColoursBlendTheTwoColoursAndFadeNearTheCamera)
{
    struct Case
    {
        const char* name;
        bool premultiplied;
        Vector3f position;
        V channels;
    };
    // C0 = (1, 0, 0), C1 = (0, 0, 1), parameter 0.25, alpha 0.5; near fade 1 and far
    // fade 9 compared with the squared distance.
    const Case cases[] = {
        {"premultiplied", true, Vector3f(0.0f, 0.0f, -0.5f), {0.375f, 0.0f, 0.125f, 0.5f}},
        {"nearer than the square root of the near fade", false, Vector3f(0.0f, 0.0f, -0.5f),
            {0.75f, 0.0f, 0.25f, 0.0f}},
        {"half way between the fades", false, Vector3f(0.0f, 0.0f, -std::sqrt(5.0f)), {0.75f, 0.0f, 0.25f, 0.25f}},
        {"past the far fade", false, Vector3f(0.0f, 0.0f, -10.0f), {0.75f, 0.0f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstanceQuadRig colours({c.position}, 1, DecalInstanceMesh::CAMERA_FACING);
        colours.mMesh->mFirstColor = ColorRGB(1.0f, 0.0f, 0.0f);
        colours.mMesh->mSecondColor = ColorRGB(0.0f, 0.0f, 1.0f);
        colours.mMesh->mRangeValues[0] = 1.0f;
        colours.mMesh->mRangeValues[1] = 9.0f;
        colours.mMesh->mPremultiplied = c.premultiplied;
        colours.Parameters()[0] = 0.25f;
        colours.Alphas()[0] = 0.5f;
        colours.Update();
        const std::vector<Call> packed = Only(colours.mRig.mRenderer.GetCalls(), "PackColorRGBA");
        ASSERT_EQ(packed.size(), 1u);
        ExpectQuadNear(packed[0].floats, c.channels);
        const std::uint32_t expected = colours.mRig.mRenderer.PackColorRGBA(c.channels[0], c.channels[1],
            c.channels[2], c.channels[3]);
        for (int corner = 0; corner < 4; ++corner)
        {
            EXPECT_EQ(colours.QuadColor(0, corner), expected);
        }
    }
}

// The Part takes the camera's local translation for the fade distance and the
// streak normal; under a moved parent the world translation is where it sees from.
TEST(DecalInstanceMeshTest, TheFadeDistanceIsFromTheCamerasWorldPosition)
{
    InstanceQuadRig colours({Vector3f(0.0f, 0.0f, 19.5f)}, 1, DecalInstanceMesh::CAMERA_FACING);
    SmartPointer<Node> parent(new Node(1, 1));
    parent->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, 20.0f));
    parent->AttachChild(colours.mRig.mCamera);
    parent->UpdateGeometricState(0.0, true);
    colours.Update();
    const std::vector<Call> packed = Only(colours.mRig.mRenderer.GetCalls(), "PackColorRGBA");
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].floats[3], 0.0f) << "0.25 from the eye, nearer than the near fade";
    parent->DetachChild(colours.mRig.mCamera);
}

TEST(DecalInstanceMeshTest, RecordFollowsTheInstanceMeshPart)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.DecalInstanceMesh").Int(1).Text("decal").Int(0);
    file.Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    // LockableGeometry: four ids and no alternatives; InstanceMesh: quantity, range
    // values, colours and the four arrays.
    file.Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Float(1).Float(2).Float(1000).Float(1001).Float(1).Float(1).Float(1).Float(0).Float(0).Float(0);
    file.Int(0).Int(0).Int(0).Int(0);
    const std::size_t own = file.Get().size();
    file.Float(0.5f).Int(2).Int(16).Byte(1).Int(4).Float(0.25f).Float(0.125f).Int(7).Int(8).Int(9).Int(0);
    file.Text("Wm3.FloatArray").Int(7).Text("sizes").Int(0).Int(1).Int(1).Float(3).Int(1).Int(0);
    file.Text("Wm3.IntArray").Int(8).Text("tiles").Int(0).Int(1).Int(1).Int(5).Int(1).Int(0);
    file.Text("Wm3.Vector3fArray").Int(9).Text("axes").Int(0).Int(1).Int(1).Float(0).Float(1).Float(0).Int(1).Int(0);
    const SmartPointer<DecalInstanceMesh> mesh = LoadAs<DecalInstanceMesh>(file.Get());
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(mesh->mSizeScale, 0.5f);
    EXPECT_EQ(mesh->mMode, 2);
    EXPECT_EQ(mesh->mFrameCount, 16);
    EXPECT_TRUE(mesh->mPremultiplied);
    EXPECT_EQ(mesh->mTilesPerRow, 4);
    EXPECT_EQ(mesh->mTileWidth, 0.25f);
    EXPECT_EQ(mesh->mTileHeight, 0.125f);
    ASSERT_NE(mesh->mSizes.Get(), nullptr);
    ASSERT_NE(mesh->mTiles.Get(), nullptr);
    ASSERT_NE(mesh->mSecondVectors.Get(), nullptr);
    EXPECT_EQ(mesh->mSizes->GetName(), String("sizes"));
    EXPECT_EQ(mesh->mTiles->GetName(), String("tiles"));
    EXPECT_EQ(mesh->mSecondVectors->GetName(), String("axes"));

    EXPECT_EQ(mesh->GetDiskSize(StreamVersion()) - mesh->InstanceMesh::GetDiskSize(StreamVersion()), 37);
    EXPECT_EQ(mesh->GetMemorySize() - mesh->InstanceMesh::GetMemorySize(), 116);
    const Bytes saved = Save(mesh);
    const std::size_t at = AfterName(saved, "decal") + (own - AfterName(file.Get(), "decal"));
    // The 25 bytes before the three ids; the ids are the saved objects' own.
    const auto bytesAt = [](const Bytes& bytes, std::size_t offset) {
        const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        return Bytes(start, start + 25);
    };
    ASSERT_LE(at + 25, saved.size());
    EXPECT_EQ(bytesAt(saved, at), bytesAt(file.Get(), own));
}
