/*
 * Exercises TriMesh through small hand-built meshes. It covers normals averaged across vertices at
 * equal positions, the usage flag that decides when normals are rebuilt, ray picks with
 * barycentric weights, indices past the vertex count, save layout and name search, the
 * StandardMesh box, and a ScreenPolygon loaded from a hand-written stream. Mesh copies literal
 * lists into arrays handed to the constructor. Quad and the save and load helpers come from the
 * shared fixtures. Vectors are compared within 1e-5 through ExpectVector.
 */
#include "scene/geometry/ScreenPolygon.h"
#include "scene/geometry/StandardMesh.h"
#include "scene/geometry/TriMesh.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Ray3f.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/SphereBV.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Each list is copied into a new heap buffer that a Vector3fArray or IntArray receives with usage
// 1. The first test finds normals on the result without generating them.
SmartPointer<TriMesh> Mesh(std::initializer_list<Vector3f> vertices, std::initializer_list<int> indices)
{
    auto* vertexData = new Vector3f[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), vertexData);
    auto* indexData = new int[indices.size()];
    std::copy(indices.begin(), indices.end(), indexData);
    return SmartPointer<TriMesh>(new TriMesh(new Vector3fArray(static_cast<int>(vertices.size()), vertexData, 1),
        new IntArray(static_cast<int>(indices.size()), indexData, 1), true, false));
}

// Tagging each component check with what lets a failure name the vertex or corner involved.
void ExpectVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

}

TEST(TriMeshTest, NormalsAreSmoothedAcrossCoincidentVertices)
{
    // Two triangles folded along the x axis: one in the xy plane, one in the xz
    // plane. Vertices 3 and 4 repeat vertices 0 and 1 (a split seam); vertex 6
    // lies 0.01 from vertex 2; vertex 7 belongs to no triangle.
    const float s = 0.70710678f;
    SmartPointer<TriMesh> mesh = Mesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0),
                                          Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0.01f, 1, 0),
                                          Vector3f(5, 5, 5)},
        {0, 1, 2, 3, 4, 5, 6, 6, 6, 0, 1});
    ASSERT_NE(mesh->mNormals.Get(), nullptr);
    ASSERT_EQ(mesh->mNormals->GetQuantity(), 8);
    const Vector3f* normals = mesh->mNormals->GetData();
    // Triangle 0 gives (1,0,0)×(0,1,0) = (0,0,1) and triangle 1 gives (1,0,0)×(0,0,-1) = (0,1,0).
    // The seam vertices share both, so each sums to (0,1,1), which normalises to (0,s,s).
    ExpectVector(normals[0], Vector3f(0, s, s), "seam vertex 0");
    ExpectVector(normals[3], Vector3f(0, s, s), "seam vertex 3");
    ExpectVector(normals[1], Vector3f(0, s, s), "seam vertex 1");
    ExpectVector(normals[2], Vector3f(0, 0, 1), "vertex 2 keeps its own face");
    ExpectVector(normals[5], Vector3f(0, 1, 0), "vertex 5");
    // Had vertex 6 been merged with vertex 2, it would carry (0,0,1). Zero shows that points 0.01
    // apart are not coincident and that a triangle of three equal indices adds nothing.
    ExpectVector(normals[6], Vector3f(0, 0, 0), "a degenerate triangle gives nothing");
    ExpectVector(normals[7], Vector3f(0, 0, 0), "an unused vertex");
    // Eleven indices give 11 / 3 = 3 whole triangles, so the trailing 0 and 1 add nothing to the
    // seam normals.
    EXPECT_EQ(mesh->GetTriangleQuantity(), 3) << "two trailing indices make no triangle";
}

TEST(TriMeshTest, GeneratingNormalsKeepsNormalsOfTheAskedUsage)
{
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(mesh->mNormals.Get(), nullptr);
    // True pairs with usage 2 here and false with usage 1 below.
    mesh->GenerateNormals(true);
    ASSERT_NE(mesh->mNormals.Get(), nullptr);
    EXPECT_EQ(mesh->mNormals->GetUsage(), 2);
    ExpectVector(mesh->mNormals->GetData()[0], Vector3f(0, 0, 1), "generated");

    // Normals of the asked usage stay as they are, even when the vertices moved.
    Vector3fArray* hardware = mesh->mNormals;
    mesh->mVertices->GetData()[2] = Vector3f(1.0f, 1.0f, 1.0f);
    // Moving vertex 2 would tilt the normals, yet a call with the same flag keeps the array object
    // and its values, because the array already has the asked usage.
    mesh->GenerateNormals(true);
    EXPECT_EQ(mesh->mNormals.Get(), hardware);
    ExpectVector(mesh->mNormals->GetData()[1], Vector3f(0, 0, 1), "not recomputed");
    // Switching the flag replaces the array with one of usage 1, computed from the moved vertex.
    mesh->GenerateNormals(false);
    EXPECT_NE(mesh->mNormals.Get(), hardware);
    EXPECT_EQ(mesh->mNormals->GetUsage(), 1);
    EXPECT_NE(mesh->mNormals->GetData()[1].z, 1.0f) << "a new array is computed";

    // UpdateModelState without normals leaves them alone.
    mesh->mNormals->GetData()[0] = Vector3f(9.0f, 9.0f, 9.0f);
    // The flag decides whether normals are rebuilt with the model state: the 9s survive false and
    // are overwritten by true.
    mesh->UpdateModelState(false);
    EXPECT_EQ(mesh->mNormals->GetData()[0].x, 9.0f);
    mesh->UpdateModelState(true);
    EXPECT_NE(mesh->mNormals->GetData()[0].x, 9.0f);
}

TEST(TriMeshTest, PicksReportTheTrianglesTheRayMeets)
{
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    mesh->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -4.0f));
    mesh->mLocal.SetUniformScale(2.0f);
    mesh->UpdateGeometricState(0.0, true);
    // A triangle of -1 means no record is expected; otherwise the record's triangle, parameter and
    // weights must match.
    struct Case
    {
        Ray3f ray;
        int triangle;
        float parameter;
        float bary[3];
    };
    // The quad spans (-2, -2) to (2, 2) at z = -4; the ray parameter is the model
    // space one, where the direction has half its length.
    const Case cases[] = {
        {Ray3f(Vector3f(1.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)), 0, 4.0f, {0.25f, 0.5f, 0.25f}},
        {Ray3f(Vector3f(-1.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)), 1, 4.0f, {0.25f, 0.25f, 0.5f}},
        {Ray3f(Vector3f(3.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)), -1, 0.0f, {}},
        {Ray3f(Vector3f(1.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), -1, 0.0f, {}},
    };
    // Worked case: in model space the origin (1,-1,0) becomes (0.5,-0.5,2) and the direction
    // becomes (0,0,-0.5). Reaching the quad at z = 0 therefore takes t = 2 / 0.5 = 4.
    for (const Case& c : cases)
    {
        Array<PickRecord*> results(0, 4);
        mesh->DoPick(c.ray, results);
        // At x = 3 the ray passes outside the quad, and the +z ray points away from it, so neither
        // yields a record.
        if (c.triangle < 0)
        {
            EXPECT_EQ(results.GetQuantity(), 0);
            continue;
        }
        ASSERT_EQ(results.GetQuantity(), 1);
        auto* record = static_cast<TriMesh::PickRecord*>(results[0]);
        EXPECT_EQ(record->mIntersected.Get(), mesh.Get());
        EXPECT_EQ(record->mTriangle, c.triangle);
        EXPECT_FLOAT_EQ(record->mRayParameter, c.parameter);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(record->mBary[i], c.bary[i], 1e-6f) << i;
        }
        delete record;
    }

    // The corners of a triangle in world space.
    Vector3f corners[3];
    // Triangle 1's corner (-1,1,0), scaled by 2 and moved to z = -4, gives (-2,2,-4). Index 2 is
    // past the quad's two triangles, so that call returns false.
    ASSERT_TRUE(mesh->GetWorldTriangle(1, corners));
    ExpectVector(corners[2], Vector3f(-2.0f, 2.0f, -4.0f), "corner 2 of triangle 1");
    EXPECT_FALSE(mesh->GetWorldTriangle(2, corners));
}

TEST(TriMeshTest, IndicesThatNameNoVertexAreRefused)
{
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -5.0f));
    mesh->SetName("torn");
    // The quad's vertices are 0 to 3, so index 4 names none; it sits in triangle 1, which holds
    // indices 3 to 5.
    mesh->mIndices->GetData()[4] = 4;
    EXPECT_FALSE(mesh->IndicesFit());
    mesh->GenerateNormals(false);
    ExpectVector(mesh->mNormals->GetData()[0], Vector3f(0, 0, 1), "the whole triangle still counts");
    ExpectVector(mesh->mNormals->GetData()[3], Vector3f(0, 0, 0), "only the torn one used vertex 3");
    mesh->UpdateGeometricState(0.0, true);
    // The ray at (-0.5,0.5) would meet triangle 1, as in the pick test above, but the torn
    // triangle is skipped.
    EXPECT_EQ(Picks(mesh, Ray3f(Vector3f(-0.5f, 0.5f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f))), 0u);
    Vector3f corners[3];
    EXPECT_FALSE(mesh->GetWorldTriangle(1, corners));

    // Drawing passes such a mesh by; a load drops its indices with a line.
    SceneRig rig;
    mesh->UpdateRenderState();
    EXPECT_TRUE(rig.DrawnGeometries(mesh).empty());
    TestSupport::LogCapture log;
    // The saved bytes still carry the torn index; the load is what drops the indices and logs the
    // single line naming the mesh.
    const SmartPointer<TriMesh> loaded = LoadAs<TriMesh>(Save(mesh));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mIndices.Get(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|TriMesh::Link: 'torn' has no indices that fit its vertices"});
    mesh->mIndices = nullptr;
    // With no indices at all, the mesh also fails IndicesFit and counts zero triangles.
    EXPECT_FALSE(mesh->IndicesFit());
    EXPECT_EQ(mesh->GetTriangleQuantity(), 0);
}

TEST(TriMeshTest, GeometryPartsAndNameSearch)
{
    SmartPointer<TriMesh> mesh(new TriMesh);
    // A new TriMesh already holds a sphere bound with one reference.
    ASSERT_NE(mesh->mModelBound.Get(), nullptr);
    EXPECT_EQ(mesh->mModelBound->GetBVType(), BoundingVolume::BV_SPHERE);
    EXPECT_EQ(mesh->mModelBound->GetReferences(), 1);
    EXPECT_EQ(mesh->GetGeometryType(), Geometry::GT_TRIMESH);
    mesh->SetName("mesh");
    const Bytes bytes = Save(mesh);
    // After the Spatial part: the ids of vertices, normals, model bound, indices.
    const std::size_t at = AfterName(bytes, "mesh") + 4 + 149;
    EXPECT_EQ(ReadInt(bytes, at), 0);
    EXPECT_EQ(ReadInt(bytes, at + 4), 0);
    EXPECT_NE(ReadInt(bytes, at + 8), 0);
    EXPECT_EQ(ReadInt(bytes, at + 12), 0);

    // A bound without vertices stays the default sphere.
    mesh->mModelBound->SetRadius(3.0f);
    mesh->UpdateModelBound();
    EXPECT_EQ(mesh->mModelBound->GetRadius(), 3.0f);

    SmartPointer<TriMesh> quad = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    quad->mIndices->SetName("indices");
    quad->mVertices->SetName("vertices");
    // Index arrays are not searched by name, while the vertex array and the bound are.
    EXPECT_EQ(quad->FindObjectByName(String("indices")), nullptr);
    EXPECT_EQ(quad->FindObjectByName(String("vertices")), quad->mVertices.Get());
    quad->mModelBound->SetName("bound");
    EXPECT_EQ(quad->FindObjectByName(String("bound")), quad->mModelBound.Get());
    quad->mVertices->SetName("bound");
    Array<Object*> all(0, 4);
    // Matches are appended vertices first, then the bound, which is the order checked below.
    quad->FindAllObjectsByName(String("bound"), all);
    ASSERT_EQ(all.GetQuantity(), 2);
    EXPECT_EQ(all[0], quad->mVertices.Get());
    EXPECT_EQ(all[1], quad->mModelBound.Get());
    // The quad spans 2 by 2 in model space, so its corners lie √2 ≈ 1.4142135 from the centre.
    EXPECT_FLOAT_EQ(quad->mModelBound->GetRadius(), 1.4142135f) << "a built mesh has its bound";
}

TEST(TriMeshTest, AStandardBox)
{
    StandardMesh builder;
    SmartPointer<TriMesh> box = builder.Box(1.0f, 2.0f, 3.0f);
    ASSERT_NE(box.Get(), nullptr);
    ASSERT_EQ(box->mVertices->GetQuantity(), 8);
    // 36 indices are 6 faces × 2 triangles × 3.
    ASSERT_EQ(box->mIndices->GetQuantity(), 36);
    EXPECT_EQ(box->mNormals.Get(), nullptr);
    EXPECT_EQ(box->mVertices->GetUsage(), 1);
    EXPECT_EQ(box->mIndices->GetUsage(), 1);
    ExpectVector(box->mVertices->GetData()[6], Vector3f(1, 2, 3), "vertex 6");
    const int first[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(box->mIndices->GetData()[i], first[i]);
    }
    // Vertex 6 at (1,2,3) puts the corners at (±1,±2,±3), so the radius is √(1 + 4 + 9) = √14 ≈
    // 3.7416575.
    EXPECT_FLOAT_EQ(box->mModelBound->GetRadius(), 3.7416575f);

    StandardMesh inside;
    inside.mInside = true;
    inside.mHasNormals = true;
    inside.mHasUVs = true;
    // Setting mVertexHardware gives the vertex array usage 2 instead of 1.
    inside.mVertexHardware = true;
    inside.mTransform.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    SmartPointer<TriMesh> room = inside.Box(1.0f, 1.0f, 1.0f);
    // The outward box starts 0,2,1; the inward one starts 0,1,2.
    EXPECT_EQ(room->mIndices->GetData()[1], 1) << "the winding turns inwards";
    EXPECT_EQ(room->mIndices->GetData()[2], 2);
    EXPECT_EQ(room->mVertices->GetUsage(), 2);
    // The transform is baked into the vertices: corner 0 at z = -1 becomes 9.
    EXPECT_FLOAT_EQ(room->mVertices->GetData()[0].z, 9.0f);
    ASSERT_NE(room->mNormals.Get(), nullptr);
    EXPECT_GT(room->mNormals->GetData()[0].x, 0.0f) << "an inward box's normals point in";
    ASSERT_NE(inside.GetUVs(), nullptr);
    EXPECT_EQ(inside.GetUVs()->GetData()[4].y, 1.0f);
}

TEST(TriMeshTest, AScreenPolygonSavesTheScreenPositionsItLoaded)
{
    // A screen polygon is made by loading only.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.ScreenPolygon").Int(5).Text("screen").Int(0);
    // After the name come a count of 2, four floats for the two screen points, a flag byte of 1
    // and a closing int.
    file.Int(2).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Byte(1).Int(0);
    const SmartPointer<ScreenPolygon> polygon = LoadAs<ScreenPolygon>(file.Get());
    ASSERT_NE(polygon.Get(), nullptr);
    ASSERT_EQ(polygon->GetScreenQuantity(), 2);
    EXPECT_EQ(polygon->GetScreenVertices()[1].x, 0.75f);
    EXPECT_TRUE(polygon->GetScreenFlag());
    // The 4-byte count, the two 8-byte points and the flag byte are added to the SceneObject part.
    EXPECT_EQ(polygon->GetDiskSize(StreamVersion()), polygon->SceneObject::GetDiskSize(StreamVersion()) + 4 + 16 + 1);
    const Bytes saved = Save(polygon);
    const std::size_t at = AfterName(saved, "screen") + 4;
    EXPECT_EQ(ReadInt(saved, at), 2);
    // Past the 4-byte count, the fourth float starts at 4 + 12 = 16 and the flag byte at 20.
    EXPECT_EQ(ReadFloat(saved, at + 16), 1.0f);
    EXPECT_EQ(saved[at + 20], 1);
}
