/*
 * Tests a controller that reorders a geometry's triangle list by distance along the camera's view.
 * On each draw every vertex gets a distance, and each triangle is turned so its nearest or
 * farthest vertex leads, with its winding kept. Triangles are then sorted by that lead vertex,
 * farthest first unless set ascending. A plain mesh's own index array is sorted in place and
 * marked changed. A lockable mesh has its positions copied once and gets a sorted copy written to
 * its index interface at each draw. Objects that are not geometry, and indices past the vertices,
 * are logged and left unsorted.
 */
#include "scene/controllers/TriSorter.h"

#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/object/Rtti.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/LMesh.h"
#include "scene/graph/Node.h"
#include "scene/vertexdata/IndexBuffer.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

using Triangle = std::array<int, 3>;

// Groups a flat list into triples. The t + 2 bound drops a trailing one or two indices that do not
// make a full triangle.
std::vector<Triangle> TrianglesOf(const IntArray& indices)
{
    std::vector<Triangle> triangles;
    for (int t = 0; t + 2 < indices.GetQuantity(); t += 3)
    {
        triangles.push_back({indices.GetData()[t], indices.GetData()[t + 1], indices.GetData()[t + 2]});
    }
    return triangles;
}

// Three quads facing +z at z = 0, -1 and -2, each two triangles of its own four
// vertices, listed nearest first.
SmartPointer<TriMesh> Quads()
{
    // The arrays are handed to the Vector3fArray and IntArray below, which the mesh then holds.
    auto* vertices = new Vector3f[12];
    auto* indices = new int[18];
    for (int q = 0; q < 3; ++q)
    {
        const float z = -static_cast<float>(q);
        vertices[4 * q] = Vector3f(-1.0f, -1.0f, z);
        vertices[4 * q + 1] = Vector3f(1.0f, -1.0f, z);
        vertices[4 * q + 2] = Vector3f(1.0f, 1.0f, z);
        vertices[4 * q + 3] = Vector3f(-1.0f, 1.0f, z);
        // Each quad's triangles (0, 1, 2) and (0, 2, 3) run counterclockwise seen from +z. Both
        // start at corner 0, so first index / 4 names the quad.
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
        {
            indices[6 * q + k] = 4 * q + corners[k];
        }
    }
    SmartPointer<TriMesh> mesh(
        new TriMesh(new Vector3fArray(12, vertices, 1), new IntArray(18, indices, 1), false, false));
    mesh->SetName("quads");
    return mesh;
}

// The same quads as a lockable mesh: positions in the vertex interface, the list
// in an index interface of the usage given.
SmartPointer<LMesh> LockableQuads(int indexUsage)
{
    // Positions go in as element 0 of a static declaration. UpdateModelBound runs after the data
    // is written, so the bound covers the copied positions.
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STATIC, String("position"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 12));
    SmartPointer<IndexInterface> indices(new IndexInterface(indexUsage, 18));
    const SmartPointer<TriMesh> plain = Quads();
    VertexAccess* positions = vertices->GetVertexAccess(VertexInterface::WRITE, 0, 0);
    // The 12 positions and then the 18 ints are copied byte for byte from the plain quads, each
    // through a write access that is released before the mesh is built.
    std::memcpy(positions->mData, plain->mVertices->GetData(), 12 * sizeof(Vector3f));
    vertices->ReleaseVertexAccess(positions);
    VertexAccess* list = indices->GetIndexAccess(IndexInterface::WRITE);
    std::memcpy(list->mData, plain->mIndices->GetData(), 18 * sizeof(int));
    indices->ReleaseIndexAccess(list);
    SmartPointer<LMesh> mesh(new LMesh(indices, vertices));
    mesh->SetName("lockable quads");
    mesh->UpdateModelBound();
    return mesh;
}

// The quad of each triangle as the index interface reads back.
std::vector<int> LockableQuadOrder(LMesh& mesh)
{
    IndexInterface* indices = mesh.GetIndexInterface();
    VertexAccess* access = indices->GetIndexAccess(IndexInterface::READ);
    std::vector<int> quads;
    // A null access leaves the loop at once, so the order comes back empty.
    for (int k = 0; access && k < access->mCount; k += 3)
    {
        // index starts at zero, so a two-byte stride fills only part of it and leaves the rest
        // clear. The quad is still first index / 4.
        std::uint32_t index = 0;
        std::memcpy(&index, access->GetElement(k), static_cast<std::size_t>(access->mStride));
        quads.push_back(static_cast<int>(index) / 4);
    }
    indices->ReleaseIndexAccess(access);
    return quads;
}

// A camera at (0, 0, 5) looking down -z.
SmartPointer<Camera> FromFive()
{
    // A ±1 frustum at near 1 seen from z = 5 puts the quads at z = 0, -1 and -2 at distances 5, 6
    // and 7 along the view.
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    camera->SetLocation(Vector3f(0.0f, 0.0f, 5.0f), false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

// The quad (0, 1 or 2) each triangle of the list belongs to.
std::vector<int> QuadOrder(const IntArray& indices)
{
    std::vector<int> quads;
    for (const Triangle& triangle : TrianglesOf(indices))
    {
        quads.push_back(triangle[0] / 4);
        // The second vertex must lie in the same quad, so a triangle whose indices span two quads
        // fails here.
        EXPECT_EQ(triangle[1] / 4, quads.back());
    }
    return quads;
}

}

TEST(TriSorterTest, TheSortOrdersTrianglesByTheirFirstVertexKey)
{
    struct Case
    {
        const char* what;
        std::vector<float> keys;
        bool ascending;
    };
    const Case cases[] = {
        {"one triangle", {4.0f}, true},
        {"two equal keys", {1.0f, 1.0f}, false},
        {"mixed, ascending", {3.0f, -1.0f, 2.0f, 0.5f, 9.0f, -4.0f, 2.5f}, true},
        {"mixed, descending", {3.0f, -1.0f, 2.0f, 0.5f, 9.0f, -4.0f, 2.5f}, false},
        {"runs of equal keys", {2.0f, 1.0f, 2.0f, 1.0f, 3.0f, 2.0f, 1.0f, 3.0f}, true},
        {"none", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Triangle t is (t, t, t), so the key of vertex t is its own.
        const int count = static_cast<int>(c.keys.size());
        std::vector<int> indices;
        for (int t = 0; t < count; ++t)
        {
            indices.insert(indices.end(), {t, t, t});
        }
        // count is in triangles and keys are read by vertex index. The list is permuted in place
        // three indices at a time.
        TriSorter::SortTriangles(indices.data(), count, c.keys.data(), c.ascending);
        std::vector<float> sorted;
        std::vector<int> seen;
        for (int t = 0; t < count; ++t)
        {
            // Each triangle must arrive whole, its three indices still equal, for the key read
            // from indices[3t] to be its own.
            ASSERT_EQ(indices[3 * t], indices[3 * t + 2]);
            sorted.push_back(c.keys[indices[3 * t]]);
            seen.push_back(indices[3 * t]);
        }
        // The expected keys are in std::sort's order, reversed for descending. Equal keys look
        // alike, so only the key sequence is checked and not which tied triangle comes first.
        std::vector<float> expected = c.keys;
        std::sort(expected.begin(), expected.end());
        if (!c.ascending)
        {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(sorted, expected);
        std::sort(seen.begin(), seen.end());
        // Sorting the triangle numbers and finding 0 to count - 1 in turn shows a permutation,
        // with nothing lost or repeated. For the empty case the loop never runs.
        for (int t = 0; t < count; ++t)
        {
            EXPECT_EQ(seen[t], t) << "every triangle once";
        }
    }

    // Long lists in the shapes a frame meets: last frame's order, its reverse,
    // a mesh facing the camera, and a saw.
    const int count = 20000;
    // Runs 0 to 3 sort descending and 4 to 7 ascending, so each direction meets all four shapes:
    // increasing t, decreasing count - t, a constant 1, and the saw t mod 7.
    for (int run = 0; run < 8; ++run)
    {
        const int shape = run % 4;
        const bool ascending = run >= 4;
        SCOPED_TRACE(run);
        std::vector<float> keys(count);
        std::vector<int> indices;
        for (int t = 0; t < count; ++t)
        {
            const float values[4] = {static_cast<float>(t), static_cast<float>(count - t), 1.0f,
                static_cast<float>(t % 7)};
            keys[t] = values[shape];
            indices.insert(indices.end(), {t, t, t});
        }
        TriSorter::SortTriangles(indices.data(), count, keys.data(), ascending);
        std::vector<int> seen(indices.begin(), indices.end());
        std::sort(seen.begin(), seen.end());
        // Each triangle is (t, t, t). After sorting all indices, std::unique leaves count values
        // only when every triangle survives.
        ASSERT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), count) << "every triangle once";
        for (int t = 1; t < count; ++t)
        {
            const float previous = keys[indices[3 * t - 3]];
            const float next = keys[indices[3 * t]];
            // Adjacent triangles must never step the wrong way by key; equal keys pass in either
            // direction.
            ASSERT_TRUE(ascending ? previous <= next : previous >= next) << t;
        }
    }
}

TEST(TriSorterTest, TrianglesTurnToTheirNearestOrFarthestVertexKeepingTheirWinding)
{
    struct Case
    {
        std::vector<float> distances;
        bool ascending;
        Triangle turned;
    };
    // With the eye at z = 5, ascending leads with the nearest vertex and descending with the
    // farthest. The triangle is rotated to (b, c, a) or (c, a, b) so its winding holds. For {3, 2,
    // 1} ascending, vertex 2 at distance 1 leads, giving (2, 0, 1). On a tie the earlier vertex
    // wins: {2, 1, 1} ascending keeps vertex 1 ahead of 2, and {2, 2, 1} descending keeps vertex
    // 0.
    const Case cases[] = {
        {{3.0f, 2.0f, 1.0f}, true, {2, 0, 1}},
        {{3.0f, 1.0f, 2.0f}, true, {1, 2, 0}},
        {{1.0f, 2.0f, 3.0f}, true, {0, 1, 2}},
        {{3.0f, 2.0f, 1.0f}, false, {0, 1, 2}},
        {{1.0f, 3.0f, 2.0f}, false, {1, 2, 0}},
        {{2.0f, 2.0f, 1.0f}, false, {0, 1, 2}},
        {{2.0f, 1.0f, 1.0f}, true, {1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        // The vertices lie along the view, at the given distances from the eye.
        auto* vertices = new Vector3f[3];
        for (int v = 0; v < 3; ++v)
        {
            // Vertex v sits at x = v, z = 5 - distance, so the camera from FromFive finds it at
            // exactly that distance along -z.
            vertices[v] = Vector3f(static_cast<float>(v), 0.0f, 5.0f - c.distances[v]);
        }
        SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray(3, vertices, 1),
            new IntArray(3, new int[3]{0, 1, 2}, 1), false, false));
        SmartPointer<TriSorter> sorter(new TriSorter);
        sorter->SetAscending(c.ascending);
        mesh->AttachController(sorter);
        mesh->UpdateGeometricState(0.0, true);
        // Here PrepareForDraw is called directly with the camera, and it runs the turn and the
        // sort.
        EXPECT_TRUE(sorter->PrepareForDraw(FromFive()));
        EXPECT_EQ(TrianglesOf(*mesh->mIndices).front(), c.turned);
        // Distances stay in vertex order and do not turn with the triangle, so entry 1 is the
        // distance given for vertex 1.
        EXPECT_FLOAT_EQ(sorter->GetDistances()->GetData()[1], c.distances[1]);
    }
}

TEST(TriSorterTest, QuadsAreDrawnFarthestFirstUnlessAscending)
{
    struct Case
    {
        const char* what;
        bool ascending;
        float turn;
        Vector3f eye;
        Vector3f view;
        std::vector<int> quads;
    };
    const Vector3f front(0.0f, 0.0f, 5.0f);
    const Vector3f back(0.0f, 0.0f, -1.0f);
    // Descending draws the farthest quad first. Turned by π about y, model z = -2 maps to world z
    // = +2, nearest the eye at z = 5, so quad 2 ends up last.
    const Case cases[] = {
        {"descending: z = -2 first", false, 0.0f, front, back, {2, 2, 1, 1, 0, 0}},
        {"ascending: z = 0 first", true, 0.0f, front, back, {0, 0, 1, 1, 2, 2}},
        {"turned about y, model z = -2 comes nearest", false, 3.14159265f, front, back, {0, 0, 1, 1, 2, 2}},
        // A quarter turn takes model +z to world +x, where the camera looks back
        // along -x: the view enters model space through the transposed rotation.
        {"turned a quarter about y, seen from +x", false, 1.5707964f, Vector3f(5.0f, 0.0f, 0.0f),
            Vector3f(-1.0f, 0.0f, 0.0f), {2, 2, 1, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneRig rig;
        const Vector3f up(0.0f, 1.0f, 0.0f);
        // The right axis is view × up. For view -z and up +y that gives +x.
        rig.mCamera->SetAxes(c.view.Cross(up), up, c.view, false);
        rig.mCamera->SetLocation(c.eye, false);
        rig.mCamera->UpdateGeometricState(0.0, true);
        SmartPointer<TriMesh> mesh = Quads();
        mesh->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), c.turn));
        mesh->UpdateGeometricState(0.0, true);
        mesh->UpdateRenderState();
        SmartPointer<TriSorter> sorter(new TriSorter);
        sorter->SetAscending(c.ascending);
        // The sorter is switched off, yet the draw below still runs it.
        sorter->mActive = false;
        mesh->AttachController(sorter);
        const IntArray* own = mesh->mIndices;
        const std::uint32_t changes = own->GetChangeCount();
        // Drawing through the rig is what runs the sorter here; the test never calls
        // PrepareForDraw itself.
        EXPECT_EQ(rig.DrawnGeometries(mesh).size(), 1u);
        // The change count must move because the sort rewrites the mesh's own IntArray rather than
        // a copy.
        EXPECT_NE(own->GetChangeCount(), changes) << "written in place, so marked changed";
        EXPECT_EQ(sorter->GetIndices(), own) << "the geometry's own list, sorted in place";
        EXPECT_EQ(sorter->GetVertices(), mesh->mVertices.Get());
        EXPECT_EQ(QuadOrder(*mesh->mIndices), c.quads) << "an inactive sorter sorts too";
    }
}

TEST(TriSorterTest, ALockableGeometryGetsTheSortedCopyAtEveryDraw)
{
    // Both index sizes are tried, so the sorted copy is written back through a 32-bit and a 16-bit
    // device list.
    for (int indexSize : {4, 2})
    {
        SCOPED_TRACE(indexSize);
        SceneRig rig;
        rig.mRenderer.mDeviceIndexSize = indexSize;
        rig.mCamera->SetLocation(Vector3f(0.0f, 0.0f, 5.0f), false);
        rig.mCamera->UpdateGeometricState(0.0, true);
        // Usage 0: the list reads back from the device copy, of 16 or 32 bits.
        SmartPointer<LMesh> mesh = LockableQuads(VertexDeclaration::USAGE_READ_BACK);
        SmartPointer<TriSorter> sorter(new TriSorter);
        mesh->AttachController(sorter);
        // Binding to the rig's renderer gives the index interface its hardware buffer. That
        // buffer's index size must match the one set on the renderer.
        mesh->Bind(&rig.mRenderer, 0);
        ASSERT_EQ(mesh->GetIndexInterface()->GetHardwareBuffer()->GetIndexSize(), indexSize);
        mesh->UpdateGeometricState(0.0, true);
        mesh->UpdateRenderState();
        rig.DrawnGeometries(mesh);
        ASSERT_NE(sorter->GetIndices(), nullptr);
        // The sorter keeps the list as an IntArray of all 18 indices.
        EXPECT_EQ(sorter->GetIndices()->GetQuantity(), 18);
        EXPECT_EQ(LockableQuadOrder(*mesh), (std::vector<int>{2, 2, 1, 1, 0, 0}));

        // The positions were copied once: moving the nearest quad behind the others
        // changes nothing, and a list written over is sorted again at the next draw.
        VertexAccess* positions = mesh->GetVertexInterface()->GetVertexAccess(VertexInterface::WRITE, 0, 0);
        for (int k = 0; k < 4; ++k)
        {
            const float z = -9.0f;
            // Byte 8 of each position is its z float. Quad 0's four vertices move to z = -9,
            // behind the other quads.
            std::memcpy(positions->GetElement(k) + 8, &z, sizeof(z));
        }
        mesh->GetVertexInterface()->ReleaseVertexAccess(positions);
        IndexInterface* indices = mesh->GetIndexInterface();
        VertexAccess* list = indices->GetIndexAccess(IndexInterface::WRITE);
        // The identity list 0 to 17 would read back as quads 0, 0, 1, 2, 3, 3, since its triangles
        // start at 0, 3, 6, 9, 12 and 15, each divided by 4.
        for (int k = 0; k < 18; ++k)
        {
            const std::uint32_t index = static_cast<std::uint32_t>(k);
            std::memcpy(list->GetElement(k), &index, static_cast<std::size_t>(list->mStride));
        }
        indices->ReleaseIndexAccess(list);
        rig.DrawnGeometries(mesh);
        // The unchanged order shows two things. Quad 0 is still treated as nearest, so the sorter
        // uses the positions it copied at the first draw. And the interface again holds the
        // sorter's sorted copy in place of the identity list.
        EXPECT_EQ(LockableQuadOrder(*mesh), (std::vector<int>{2, 2, 1, 1, 0, 0}));
    }

    // Without positions there is nothing to copy, and nothing is sorted.
    SmartPointer<VertexDeclaration> normals(new VertexDeclaration);
    // Only a normal element is declared, so the vertex interface has no position to copy.
    normals->AddElement(3, 2, 0, VertexDeclaration::USAGE_STATIC, String("normal"));
    SmartPointer<LMesh> bare(new LMesh(SmartPointer<IndexInterface>(new IndexInterface(3, 3)),
        SmartPointer<VertexInterface>(new VertexInterface(normals, 3))));
    SmartPointer<TriSorter> sorter(new TriSorter);
    bare->AttachController(sorter);
    // PrepareForDraw still answers true. It sets up an index copy but no vertices.
    EXPECT_TRUE(sorter->PrepareForDraw(FromFive()));
    EXPECT_EQ(sorter->GetVertices(), nullptr);
    EXPECT_NE(sorter->GetIndices(), nullptr);
}

TEST(TriSorterTest, OnlyGeometryWithIndicesThatNameVerticesIsSorted)
{
    SmartPointer<Node> group(new Node);
    group->SetName("group");
    SmartPointer<TriSorter> misplaced(new TriSorter);
    group->AttachController(misplaced);
    {
        TestSupport::LogCapture log;
        // A controller on a Node logs that its object is not a Geometry, still answers true, and
        // sets up no index list.
        EXPECT_TRUE(misplaced->PrepareForDraw(FromFive()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"|TriSorter::Prepare(): 'group' is not a Geometry."});
        EXPECT_EQ(misplaced->GetIndices(), nullptr);
    }

    // Listed nearest first, with an index past the twelve vertices: nothing moves.
    SmartPointer<TriMesh> mesh = Quads();
    // Index 12 is one past the last of the 12 vertices. The whole list is refused with a log
    // naming the index, its position and the mesh, and is left exactly as it was.
    mesh->mIndices->GetData()[17] = 12;
    SmartPointer<TriSorter> sorter(new TriSorter);
    mesh->AttachController(sorter);
    mesh->UpdateGeometricState(0.0, true);
    const std::vector<Triangle> before = TrianglesOf(*mesh->mIndices);
    {
        TestSupport::LogCapture log;
        EXPECT_TRUE(sorter->PrepareForDraw(FromFive()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{
            "|TriSorter::Prepare(): index 12 at 17 of 'quads' names none of its 12 vertices."});
    }
    EXPECT_EQ(TrianglesOf(*mesh->mIndices), before);
    // -1 also names no vertex; only the return value is checked for it.
    mesh->mIndices->GetData()[17] = -1;
    EXPECT_TRUE(sorter->PrepareForDraw(FromFive()));
    // 11 is the value the quads gave this slot (4 × 2 + 3). With the list whole again, it is
    // sorted farthest first.
    mesh->mIndices->GetData()[17] = 11;
    EXPECT_TRUE(sorter->PrepareForDraw(FromFive()));
    EXPECT_EQ(QuadOrder(*mesh->mIndices), (std::vector<int>{2, 2, 1, 1, 0, 0}));
}

TEST(TriSorterTest, TheRecordIsTheControllersAndTheArraysAreAttributes)
{
    TriSorter sorter;
    const StreamVersion version;
    // The disk size equals the base Controller's, so no fields of the sorter's own are written.
    EXPECT_EQ(sorter.GetDiskSize(version), sorter.Controller::GetDiskSize(version));
    // In memory a sorter is 16 bytes larger than a Controller.
    EXPECT_EQ(sorter.GetMemorySize() - sorter.Controller::GetMemorySize(), 16);
    // A new sorter is descending, drawing the farthest triangles first.
    EXPECT_FALSE(sorter.IsAscending());
    const Rtti& type = TriSorter::ClassType();
    const char* names[4] = {"IsAscending", "Vertices", "Indices", "Distances"};
    const char* kinds[4] = {"Wm3.AttributeBool", "Wm3.AttributeObject", "Wm3.AttributeObject", "Wm3.AttributeObject"};
    // The four own attributes, in declaration order, are the ascending flag and the three working
    // arrays, each with flags 2.
    for (int i = 0; i < 4; ++i)
    {
        const ClassAttributeDeclaration* declaration = type.FindOwnClassAttribute(i);
        ASSERT_NE(declaration, nullptr) << i;
        EXPECT_EQ(declaration->GetName(), String(names[i]));
        EXPECT_STREQ(declaration->GetValueType()->GetName(), kinds[i]);
        EXPECT_EQ(declaration->GetFlags(), 2);
    }
}
