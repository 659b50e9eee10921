/*
 * Tests the box bounding volume that also keeps an eight-corner lockable mesh for occlusion
 * queries. Corners reads the corners back from the vertex interface, and ExpectCorners compares
 * them byte for byte with Box3f::ComputeVertices. NoQueryBuffer refuses the query. LockableDraws
 * counts the "DrawElements2" calls the rig records. The tests check the new mesh and its states,
 * which changes of the box move the corners, and how growing works. They also check drawing with
 * and without query support, a failed vertex lock, and saving, loading and class attributes.
 */
#include "scene/bounds/DrawableBoxBV.h"

#include "FakeVertexBuffer.h"
#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Containment.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/math/Transformation.h"
#include "foundation/object/Rtti.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/IntArray.h"
#include "scene/geometry/StandardMesh.h"
#include "scene/states/ColorBufferState.h"
#include "scene/states/ZBufferState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// The mesh's eight corners as its vertex interface holds them in memory.
std::vector<Vector3f> Corners(const DrawableBoxBV& box)
{
    VertexInterface* vertices = box.GetVertexInterface();
    // With no access the loop adds nothing, so the empty vector fails the size check in
    // ExpectCorners.
    VertexAccess* access = vertices->GetVertexAccess(VertexInterface::READ, 0, 0);
    std::vector<Vector3f> corners;
    for (int k = 0; access && k < access->mCount; ++k)
    {
        float xyz[3];
        std::memcpy(xyz, access->GetElement(k), sizeof(xyz));
        corners.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    vertices->ReleaseVertexAccess(access);
    return corners;
}

void ExpectCorners(const DrawableBoxBV& box, const Box3f& expected)
{
    Vector3f corners[8];
    expected.ComputeVertices(corners);
    const std::vector<Vector3f> held = Corners(box);
    ASSERT_EQ(held.size(), 8u);
    for (int k = 0; k < 8; ++k)
    {
        // Comparison is bytewise, so the mesh must hold exactly the corners ComputeVertices gives,
        // in the same order.
        EXPECT_EQ(held[k].CompareBytes(corners[k]), 0) << k;
    }
}

Box3f AxisBox(const Vector3f& center, float x, float y, float z)
{
    Box3f box;
    box.center = center;
    box.axis[0] = Vector3f(1.0f, 0.0f, 0.0f);
    box.axis[1] = Vector3f(0.0f, 1.0f, 0.0f);
    box.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    box.extent[0] = x;
    box.extent[1] = y;
    box.extent[2] = z;
    return box;
}

// A device copy that refuses occlusion queries.
class NoQueryBuffer : public FakeVertexBuffer
{
public:
    using FakeVertexBuffer::FakeVertexBuffer;
    // Always refuses, so a Bind that asks for a query on this buffer is turned down.
    bool EnableOcclusionQuery(bool) override { return false; }
};

int LockableDraws(const RecordingRenderer& renderer)
{
    int draws = 0;
    for (const Call& call : renderer.GetCalls())
    {
        // Only "DrawElements2" calls are counted. Calls under any other name are not.
        draws += std::string_view(call.name) == "DrawElements2" ? 1 : 0;
    }
    return draws;
}

}

TEST(DrawableBoxBVTest, ANewBoxHasTheUnitCornersAndTheStandardBoxsIndices)
{
    SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
    const std::vector<Vector3f> corners = Corners(*box);
    const Vector3f expected[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    ASSERT_EQ(corners.size(), 8u);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(corners[k].CompareBytes(expected[k]), 0) << k;
    }

    StandardMesh builder;
    const SmartPointer<TriMesh> standard = builder.Box(1.0f, 1.0f, 1.0f);
    IndexInterface* indices = box->GetIndexInterface();
    ASSERT_EQ(indices->GetMaxQuantity(), 36);
    // The index buffer's usage is checked to be 2, and the 36 indices must equal those of
    // StandardMesh's unit box one by one.
    EXPECT_EQ(indices->GetMemoryBuffer()->GetUsage(), 2);
    VertexAccess* access = indices->GetIndexAccess(IndexInterface::READ);
    ASSERT_NE(access, nullptr);
    for (int i = 0; i < 36; ++i)
    {
        std::int32_t index;
        std::memcpy(&index, access->GetElement(i), sizeof(index));
        EXPECT_EQ(index, standard->mIndices->GetData()[i]) << i;
    }
    indices->ReleaseIndexAccess(access);

    LMesh* mesh = box->GetBoxMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexInterface(), box->GetVertexInterface());
    const auto* depth = static_cast<ZBufferState*>(mesh->GetGlobalState(GlobalState::ZBUFFER));
    ASSERT_NE(depth, nullptr);
    // Depth is tested with LEQUAL but not written, and colour writes are off. Drawing the mesh
    // therefore changes neither buffer.
    EXPECT_FALSE(depth->mWritable);
    EXPECT_TRUE(depth->mEnabled);
    EXPECT_EQ(depth->mCompare, ZBufferState::CF_LEQUAL);
    const auto* colour = static_cast<ColorBufferState*>(mesh->GetGlobalState(GlobalState::COLORBUFFER));
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(colour->mColorWrite);
    EXPECT_TRUE(box->UsesOcclusionQuery());
    EXPECT_EQ(box->GetVertexInterface()->GetDeclaration()->GetElementTypeOf(0, 0), 2);
    EXPECT_EQ(box->GetVertexInterface()->GetDeclaration()->GetElementUsageOf(0, 0), 2);
}

TEST(DrawableBoxBVTest, EveryChangeOfTheBoxMovesTheCornersButAssign)
{
    SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
    box->SetRadius(2.0f);
    // SetRadius(2) puts every extent at 2, so the corners move to ±2.
    ExpectCorners(*box, AxisBox(Vector3f(0, 0, 0), 2, 2, 2));
    box->SetCenter(Vector3f(1.0f, 0.0f, -1.0f));
    ExpectCorners(*box, box->GetBox());

    SmartPointer<BoxBV> other(new BoxBV(AxisBox(Vector3f(5, 5, 5), 1, 2, 3)));
    box->Assign(*other);
    EXPECT_EQ(box->GetBox().center.CompareBytes(Vector3f(5, 5, 5)), 0);
    // Assign copied the box, centre (5,5,5), but the mesh still holds the previous box at (1,0,-1)
    // with extent 2.
    ExpectCorners(*box, AxisBox(Vector3f(1, 0, -1), 2, 2, 2));
    box->CopyFrom(other);
    // CopyFrom, unlike Assign, rewrites the corners.
    ExpectCorners(*box, other->GetBox());

    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 1)};
    box->ComputeFromData(3, points);
    ExpectCorners(*box, box->GetBox());

    Transformation turn;
    turn.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0, 1, 0), 0.5f));
    turn.SetTranslate(Vector3f(0, 3, 0));
    SmartPointer<DrawableBoxBV> moved(new DrawableBoxBV);
    box->TransformBy(turn, moved);
    // TransformBy writes the corners of the target box, and a turned and shifted box leaves its
    // first corner away from (-1,-1,-1).
    ExpectCorners(*moved, moved->GetBox());
    EXPECT_NE(Corners(*moved)[0].CompareBytes(Vector3f(-1, -1, -1)), 0);
}

TEST(DrawableBoxBVTest, GrowingKeepsAContainingBoxExactly)
{
    struct Case
    {
        const char* what;
        Box3f other;
        bool takesOther;
        bool keepsOwn;
    };
    // A box inside leaves the unit box as it was. A box around replaces it. A box beside gives a
    // new box that neither matches exactly.
    const Case cases[] = {
        {"a box inside", AxisBox(Vector3f(0.5f, 0, 0), 0.25f, 0.25f, 0.25f), false, true},
        {"a box around", AxisBox(Vector3f(1, 1, 1), 5, 6, 7), true, false},
        {"a box beside", AxisBox(Vector3f(3, 0, 0), 1, 1, 1), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
        const Box3f own = box->GetBox();
        SmartPointer<DrawableBoxBV> other(new DrawableBoxBV);
        other->CopyFrom(SmartPointer<BoxBV>(new BoxBV(c.other)));
        box->GrowToContain(other);
        const Box3f& grown = box->GetBox();
        // Only the centre and extent[2] are compared exactly. Every case must still hold all
        // sixteen corners of the two boxes within 1e-4.
        if (c.takesOther || c.keepsOwn)
        {
            const Box3f& expected = c.takesOther ? c.other : own;
            EXPECT_EQ(grown.center.CompareBytes(expected.center), 0);
            EXPECT_EQ(grown.extent[2], expected.extent[2]);
        }
        Vector3f corners[16];
        own.ComputeVertices(corners);
        c.other.ComputeVertices(corners + 8);
        for (const Vector3f& corner : corners)
        {
            const Vector3f offset = corner - grown.center;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_LE(std::fabs(offset.Dot(grown.axis[k])), grown.extent[k] + 1e-4f);
            }
        }
        ExpectCorners(*box, grown);
    }
}

TEST(DrawableBoxBVTest, TheMeshDrawsUntilAQueryIsRefused)
{
    SceneRig rig;
    SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
    // The centre at z -10 lies between near 1 and far 100 in front of the camera.
    box->SetCenter(Vector3f(0.0f, 0.0f, -10.0f));
    box->Bind(&rig.mRenderer, 0);
    EXPECT_TRUE(box->UsesOcclusionQuery());
    ASSERT_NE(box->GetBoxMesh(), nullptr);
    ASSERT_NE(box->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    // The mesh's world state and the box's render state are brought up to date before Draw, since
    // the draw uses both.
    box->GetBoxMesh()->UpdateGeometricState(0.0, true);
    box->UpdateRenderState(nullptr, nullptr);
    rig.mRenderer.BeginScene(rig.mCamera);
    box->Draw(&rig.mRenderer, 0);
    rig.mRenderer.EndScene();
    EXPECT_EQ(LockableDraws(rig.mRenderer), 1);

    // A device copy that refuses the query: the mesh goes at this Bind.
    SmartPointer<DrawableBoxBV> refused(new DrawableBoxBV);
    VertexInterface* vertices = refused->GetVertexInterface();
    // The refusing buffer is set before Bind, so the first Bind already meets the refusal.
    vertices->SetHardwareBuffer(SmartPointer<VertexBuffer>(new NoQueryBuffer(vertices->GetDeclaration(), 8)), false);
    refused->Bind(&rig.mRenderer, 0);
    // After the refusal the query flag is off and the mesh is gone. Later Draw and Bind calls
    // record no lockable draws.
    EXPECT_FALSE(refused->UsesOcclusionQuery());
    EXPECT_EQ(refused->GetBoxMesh(), nullptr);
    rig.mRenderer.ClearCalls();
    refused->UpdateRenderState(nullptr, nullptr);
    refused->Draw(&rig.mRenderer, 0);
    refused->Bind(&rig.mRenderer, 0);
    EXPECT_EQ(LockableDraws(rig.mRenderer), 0);
    vertices->ReleaseHardwareBuffer();
}

TEST(DrawableBoxBVTest, ARefusedVertexAccessLeavesTheCorners)
{
    SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
    VertexInterface* vertices = box->GetVertexInterface();
    SmartPointer<FakeVertexBuffer> failing(new FakeVertexBuffer(vertices->GetDeclaration(), 8));
    // Every lock on this buffer fails, so no corner upload can succeed.
    failing->mLocksFail = true;
    vertices->SetHardwareBuffer(failing, true);
    TestSupport::LogCapture log;
    box->SetRadius(3.0f);
    // The interface's own lines about the failed upload come first.
    ASSERT_FALSE(log.Messages().empty());
    // The box's own message comes last, after the interface's lines about the failed upload.
    EXPECT_EQ(log.Messages().back(), "|DrawableBoxBV::UpdateVertices() failed to get vertex access.");
    // The box itself still takes the new radius, even though its corners cannot be written.
    EXPECT_EQ(box->GetBox().extent[0], 3.0f);
    vertices->ReleaseHardwareBuffer();
    // With the hardware buffer released, the memory copy still shows the unit corners. The failed
    // lock left them untouched.
    ExpectCorners(*box, AxisBox(Vector3f(0, 0, 0), 1, 1, 1));
}

TEST(DrawableBoxBVTest, ALoadedBoxMakesItsMeshFromTheLoadedBox)
{
    SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
    box->CopyFrom(SmartPointer<BoxBV>(new BoxBV(AxisBox(Vector3f(1, 2, 3), 4, 5, 6))));
    box->SetName("box");
    const Bytes saved = Save(box);
    // BoxBV's record: the centre after the Object and SceneObject parts.
    EXPECT_EQ(ReadFloat(saved, AfterName(saved, "box") + 4 + 4), 2.0f);
    // Disk and memory sizes equal those of the plain BoxBV, so the mesh adds nothing to what is
    // saved or counted.
    EXPECT_EQ(box->GetDiskSize(StreamVersion()), box->BoxBV::GetDiskSize(StreamVersion()));
    EXPECT_EQ(box->GetMemorySize(), box->BoxBV::GetMemorySize());
    SmartPointer<DrawableBoxBV> loaded = LoadAs<DrawableBoxBV>(saved);
    ASSERT_NE(loaded.Get(), nullptr);
    // The loaded box rebuilds its corners from the box it read: centre (1,2,3) with extents 4, 5
    // and 6.
    ExpectCorners(*loaded, AxisBox(Vector3f(1, 2, 3), 4, 5, 6));

    const Rtti& type = DrawableBoxBV::ClassType();
    const char* names[4] = {"BoxMesh", "VertexInterface", "IndexInterface", "UseOcclusionQuery"};
    for (int i = 0; i < 4; ++i)
    {
        // The class declares four attributes of its own, in this order. Only UseOcclusionQuery
        // holds a bool; the other three hold objects.
        const ClassAttributeDeclaration* declaration = type.FindOwnClassAttribute(i);
        ASSERT_NE(declaration, nullptr) << i;
        EXPECT_EQ(declaration->GetName(), String(names[i]));
        EXPECT_STREQ(declaration->GetValueType()->GetName(), i == 3 ? "Wm3.AttributeBool" : "Wm3.AttributeObject");
    }
}
