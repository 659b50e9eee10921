/*
 * Tests the two decal controllers by building decal meshes, calling UpdateForViewer with the rig's
 * camera and checking what the mesh holds afterwards. DecalMeshRig gives each test a mesh whose
 * arrays start filled to capacity with zeros, so any count that drops shows a rebuild ran.
 * FacingDecal makes the unit quads that are added in front of the camera, behind it or off to one
 * side. The checks cover culling, packing of the visible quads and their indices, a freshly made
 * bound, eviction past the decal limit, dropping a decal with a stray index, the null-viewer and
 * foreign-object cases, the lockable mesh, and loading from an empty stream.
 */
#include "effects/decal/DecalLMeshController.h"
#include "effects/decal/DecalMeshController.h"

#include "SceneFixtures.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/decal/DecalLMesh.h"
#include "scene/decal/DecalMesh.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A quad decal of half side 1 about the centre, facing +z, its bound fitted.
SmartPointer<Decal> FacingDecal(const Vector3f& center, int sequence)
{
    // Corners run counter-clockwise seen from +z; for centre (2, 1, -8) they are (1, 0, -8), (3,
    // 0, -8), (3, 2, -8) and (1, 2, -8), which the first test's checks rely on.
    SmartPointer<Decal> decal(new Decal);
    decal->mVertices = new Vector3fArray(4,
        new Vector3f[4]{center + Vector3f(-1, -1, 0), center + Vector3f(1, -1, 0), center + Vector3f(1, 1, 0),
            center + Vector3f(-1, 1, 0)},
        1);
    // The indices are local to this decal; the controller shifts them when it packs several decals
    // into one array.
    decal->mIndices = new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1);
    decal->mTextureCoordinates = new Vector2fArray(4, new Vector2f[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
    // Lower sequence numbers count as older when a decal must make room, as
    // TheOldestDecalOutOfViewMakesRoom shows.
    decal->mSequenceNumber = sequence;
    decal->UpdateModelBound();
    return decal;
}

// Compares each component exactly, which suits the whole-number offsets used here but not values
// that pass through rounding.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

template <class A>
SmartPointer<A> Room(int maxQuantity, int quantity)
{
    // The trailing () value-initialises the elements, so every slot starts at zero.
    SmartPointer<A> array(new A(maxQuantity, new typename A::Element[maxQuantity](), 1));
    // Setting the quantity apart from the room lets an array hold spare slots; the rig passes
    // equal values so the mesh starts full.
    array->SetQuantity(quantity);
    return array;
}

// A decal mesh full of old data, with room for three quads and up to ten decals,
// under a controller; the camera at the origin looks down -z.
struct DecalMeshRig
{
    DecalMeshRig() : mesh(new DecalMesh), controller(new DecalMeshController)
    {
        // Twelve vertices and eighteen indices are three quads of four corners and six indices;
        // starting full means a rebuild that writes less must lower these quantities.
        mesh->mVertices = Room<Vector3fArray>(12, 12);
        mesh->mIndices = Room<IntArray>(18, 18);
        mesh->mNormals = Room<Vector3fArray>(12, 12);
        mesh->mTextureCoordinates = Room<Vector2fArray>(12, 12);
        // Ten is above every decal count the tests add, so eviction only happens where a test
        // lowers it.
        mesh->mMaxDecalQuantity = 10;
        // Attaching makes the mesh the controller's object, the mesh that UpdateForViewer
        // rebuilds.
        mesh->AttachController(controller);
    }

    // Gives each decal's culled flag in decal order, so one vector comparison checks them all.
    std::vector<bool> Culled() const
    {
        std::vector<bool> culled;
        for (int i = 0; i < mesh->GetDecalQuantity(); ++i)
        {
            culled.push_back(mesh->GetDecal(i)->mCulled);
        }
        return culled;
    }

    SceneRig rig;
    SmartPointer<DecalMesh> mesh;
    SmartPointer<DecalMeshController> controller;
};

}

TEST(DecalControllersTest, TheDecalMeshIsRebuiltFromTheDecalsInView)
{
    // The three decals sit in front at z = -5, behind the camera at z = 5, and in front but off
    // centre at (2, 1, -8).
    DecalMeshRig rig;
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5), 0));
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, 5), 1));
    rig.mesh->AddDecal(FacingDecal(Vector3f(2, 1, -8), 2));
    // A bound left from an earlier frame, around the decal now out of view.
    rig.mesh->mModelBound->SetCenter(Vector3f(0, 0, 5));
    rig.mesh->mModelBound->SetRadius(1.0f);
    // Saved so the test can check that culling leaves the camera's plane state as it found it.
    const std::uint32_t planes = rig.rig.mCamera->GetPlaneState();

    EXPECT_FALSE(rig.controller->UpdateForViewer(rig.rig.mCamera));
    EXPECT_EQ(rig.rig.mCamera->GetPlaneState(), planes);
    EXPECT_EQ(rig.Culled(), (std::vector<bool>{false, true, false}));
    // Two decals in view times four corners gives 8; the decal behind the camera adds nothing.
    EXPECT_EQ(rig.mesh->mVertices->GetQuantity(), 8);
    EXPECT_EQ(rig.mesh->mNormals->GetQuantity(), 0) << "the decals bring no normals";
    EXPECT_EQ(rig.mesh->mTextureCoordinates->GetQuantity(), 8);
    const int* indices = rig.mesh->mIndices->GetData();
    // The second drawn decal's indices are shifted by the four vertices already written: 0, 1, 2,
    // 0, 2, 3 becomes 4, 5, 6, 4, 6, 7.
    EXPECT_EQ(std::vector<int>(indices, indices + rig.mesh->mIndices->GetQuantity()),
        (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Vertex 4 is the third decal's first corner, (2, 1, -8) + (-1, -1, 0) = (1, 0, -8), so the
    // culled decal left no gap.
    ExpectVector(rig.mesh->mVertices->GetData()[4], Vector3f(1, 0, -8));
    // These two points are opposite corners of the two drawn decals: the first decal's lower left
    // and the third's upper right, (2, 1, -8) + (1, 1, 0).
    EXPECT_TRUE(rig.mesh->mModelBound->Contains(Vector3f(-1, -1, -5)));
    EXPECT_TRUE(rig.mesh->mModelBound->Contains(Vector3f(3, 2, -8)));
    EXPECT_FALSE(rig.mesh->mModelBound->Contains(Vector3f(0, 0, 5))) << "the bound is made afresh";
}

TEST(DecalControllersTest, DecalsAllOutOfViewLeaveTheMeshEmptyAndItsBound)
{
    DecalMeshRig rig;
    // A marker centre: the last check shows that an empty rebuild leaves the bound alone instead
    // of refitting it.
    rig.mesh->mModelBound->SetCenter(Vector3f(7, 7, 7));
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, 5), 0));
    // This decal lies in front of the camera but far to the side, and is still culled.
    rig.mesh->AddDecal(FacingDecal(Vector3f(50, 0, -5), 1));

    EXPECT_FALSE(rig.controller->UpdateForViewer(rig.rig.mCamera));
    EXPECT_EQ(rig.Culled(), (std::vector<bool>{true, true}));
    EXPECT_EQ(rig.mesh->mVertices->GetQuantity(), 0);
    EXPECT_EQ(rig.mesh->mIndices->GetQuantity(), 0);
    EXPECT_EQ(rig.mesh->mNormals->GetQuantity(), 0);
    ExpectVector(rig.mesh->mModelBound->GetCenter(), Vector3f(7, 7, 7));
}

TEST(DecalControllersTest, TheOldestDecalOutOfViewMakesRoom)
{
    const struct
    {
        const char* what;
        bool keepOldest;
        std::vector<int> left;
    } cases[] = {
        {"the oldest decal out of view goes", false, {0, 2, 3}},
        {"a kept one stays and the next oldest goes", true, {0, 1, 3}},
    };
    for (const auto& c : cases)
    {
        DecalMeshRig rig;
        // Four decals against a limit of three make exactly one go.
        rig.mesh->mMaxDecalQuantity = 3;
        // The oldest of all is in view and stays.
        rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5), 0));
        // Added out of age order: sequence 2 sits at index 1, and sequence 1, the oldest out of
        // view, at index 2.
        rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, 5), 2));
        rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, 6), 1));
        rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, 7), 3));
        // Index 2 holds sequence 1; keeping it makes sequence 2, the next oldest out of view, the
        // one that goes.
        rig.mesh->GetDecal(2)->mKept = c.keepOldest;

        rig.controller->UpdateForViewer(rig.rig.mCamera);
        // The survivors' sequence numbers in mesh order also show that the others keep their
        // places.
        std::vector<int> left;
        for (int i = 0; i < rig.mesh->GetDecalQuantity(); ++i)
        {
            left.push_back(rig.mesh->GetDecal(i)->mSequenceNumber);
        }
        EXPECT_EQ(left, c.left) << c.what;
    }
}

// One decal whose index passes its vertices no longer keeps the whole mesh from
// being drawn: it is dropped, and the others are drawn.
TEST(DecalControllersTest, ADecalWithAnIndexPastItsVerticesIsDroppedAndTheRestDrawn)
{
    DecalMeshRig rig;
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5), 0));
    SmartPointer<Decal> bad = FacingDecal(Vector3f(1, 0, -6), 1);
    // The second triangle's first index now points far past the decal's four vertices.
    bad->mIndices->GetData()[4] = 1000;
    rig.mesh->AddDecal(bad);
    rig.mesh->AddDecal(FacingDecal(Vector3f(2, 1, -8), 2));
    // The first rebuild gives the mesh the bound it is culled by.
    rig.controller->UpdateForViewer(rig.rig.mCamera);
    // These state updates prepare the mesh for drawing with the bound that the rebuild made.
    rig.mesh->UpdateGeometricState(0.0, true);
    rig.mesh->UpdateRenderState();

    // The mesh is the only geometry drawn, so the stray index did not stop it.
    EXPECT_EQ(rig.rig.DrawnGeometries(rig.mesh), (std::vector<const void*>{rig.mesh.Get()}));
    // The decal with the stray index is removed from the mesh, not just skipped.
    EXPECT_EQ(rig.mesh->GetDecalQuantity(), 2);
    EXPECT_EQ(rig.mesh->mVertices->GetQuantity(), 8);
    const int* indices = rig.mesh->mIndices->GetData();
    EXPECT_EQ(std::vector<int>(indices, indices + rig.mesh->mIndices->GetQuantity()),
        (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

// A viewer update without a viewer (an application's own call) has nothing to
// cull for: the mesh is left as it was.
TEST(DecalControllersTest, WithoutAViewerTheMeshIsLeftAsItWas)
{
    DecalMeshRig rig;
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5), 0));
    // A flag set by hand must survive, which shows that no culling ran.
    rig.mesh->GetDecal(0)->mCulled = true;
    EXPECT_FALSE(rig.controller->UpdateForViewer(nullptr));
    // 12 and 18 are the rig's starting quantities, so nothing was rebuilt.
    EXPECT_EQ(rig.mesh->mVertices->GetQuantity(), 12);
    EXPECT_EQ(rig.mesh->mIndices->GetQuantity(), 18);
    EXPECT_EQ(rig.Culled(), std::vector<bool>{true});
}

TEST(DecalControllersTest, TheControllersDoNothingForOtherObjects)
{
    SceneRig rig;
    SmartPointer<TriMesh> quad = Quad(Vector3f(0, 0, -5));
    // A marker vertex that any rebuild would overwrite.
    quad->mVertices->GetData()[0] = Vector3f(9, 9, 9);
    SmartPointer<DecalMeshController> meshController(new DecalMeshController);
    SmartPointer<DecalLMeshController> lockableController(new DecalLMeshController);
    // Both controllers go on a plain TriMesh, which is neither kind of decal mesh.
    quad->AttachController(meshController);
    quad->AttachController(lockableController);
    EXPECT_FALSE(meshController->UpdateForViewer(rig.mCamera));
    EXPECT_FALSE(lockableController->UpdateForViewer(rig.mCamera));
    EXPECT_EQ(quad->mVertices->GetQuantity(), 4);
    ExpectVector(quad->mVertices->GetData()[0], Vector3f(9, 9, 9));
}

TEST(DecalControllersTest, TheLockableControllerHasItsMeshRebuildItself)
{
    SceneRig rig;
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_DYNAMIC, String("position"));
    // Room for 12 indices and 8 vertices, two quads, in interface buffers in place of the plain
    // mesh's arrays.
    SmartPointer<DecalLMesh> mesh(new DecalLMesh(
        new IndexInterface(VertexDeclaration::USAGE_STATIC, 12), new VertexInterface(declaration, 8)));
    SmartPointer<DecalLMeshController> controller(new DecalLMeshController);
    mesh->AttachController(controller);
    mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5), 0));
    mesh->AddDecal(FacingDecal(Vector3f(0, 0, 5), 1));

    // Unlike the plain mesh controller, this one returns true once its mesh has rebuilt.
    EXPECT_TRUE(controller->UpdateForViewer(rig.mCamera));
    EXPECT_TRUE(mesh->IsVisible());
    // Only the decal at z = -5 is in view, so one quad: 4 active vertices and 6 active indices.
    EXPECT_EQ(mesh->GetVertexInterface()->GetActiveQuantity(), 4);
    EXPECT_EQ(mesh->GetIndexInterface()->GetActiveQuantity(), 6);
}

TEST(DecalControllersTest, AStreamWithoutObjectDataLeavesTheDefaults)
{
    SmartPointer<Controller> controllers[] = {SmartPointer<Controller>(new DecalMeshController),
        SmartPointer<Controller>(new DecalLMeshController)};
    for (const SmartPointer<Controller>& controller : controllers)
    {
        // An empty stream gives Load and Link no object data to read.
        Stream stream;
        LinkRecord record(controller);
        controller->Load(stream, record);
        controller->Link(stream, record);
        EXPECT_FALSE(stream.HasFailed());
        EXPECT_EQ(controller->mRepeatType, Controller::RT_CLAMP);
        EXPECT_EQ(controller->mFrequency, 1.0);
        EXPECT_TRUE(controller->mActive);
        EXPECT_EQ(controller->GetObject(), nullptr);
    }
}
