/*
 * Implements the indexed triangle mesh on top of Geometry. GetTriangle is the single bounds check:
 * it answers a triangle's indices only when all three name vertices, and UpdateModelNormals,
 * GetWorldTriangle and DoPick each go through it, skipping triangles it refuses. GenerateNormals
 * creates or replaces the normal array and then calls the virtual UpdateModelNormals, so a
 * subclass override decides what is computed.
 */
#include "scene/geometry/TriMesh.h"

#include "foundation/math/Ray3f.h"
#include "foundation/math/RayTriangleIntersector.h"
#include "foundation/math/Triangle3f.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/profiler/Profiler.h"
#include "scene/bounds/BoundingVolume.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(TriMesh, Geometry, "Wm3.TriMesh");
WM3_IMPLEMENT_FACTORY(TriMesh);

TriMesh::PickRecord::PickRecord(TriMesh* intersected, float rayParameter, int triangle, float bary0, float bary1,
    float bary2)
    : Wm3::PickRecord(intersected, rayParameter),
      mTriangle(triangle),
      mBary{bary0, bary1, bary2}
{
}

TriMesh::TriMesh()
    : Geometry(GT_TRIMESH)
{
}

TriMesh::TriMesh(Vector3fArray* vertices, IntArray* indices, bool generateNormals, bool hardwareNormals)
    : Geometry(GT_TRIMESH, vertices)
{
    // Set before GenerateNormals, which needs the triangles.
    mIndices = indices;
    if (generateNormals)
    {
        GenerateNormals(hardwareNormals);
    }
}

int TriMesh::GetTriangleQuantity() const
{
    // Integer division drops the leftovers: 10 indices give 3 triangles.
    return mIndices ? mIndices->GetQuantity() / 3 : 0;
}

bool TriMesh::GetTriangle(int i, int& a, int& b, int& c) const
{
    if (!mVertices || i < 0 || i >= GetTriangleQuantity())
    {
        return false;
    }
    const int* indices = mIndices->GetData() + 3 * i;
    a = indices[0];
    b = indices[1];
    c = indices[2];
    const int quantity = mVertices->GetQuantity();
    return a >= 0 && a < quantity && b >= 0 && b < quantity && c >= 0 && c < quantity;
}

void TriMesh::GenerateNormals(bool hardware)
{
    Profiler* profiler = GetProfiler();
    profiler->Begin("TriMesh::GenerateNormals");
    const int usage = hardware ? STATIC_ARRAY : CLIENT_ARRAY;
    // Three cases: no normals yet (sized to the vertices), normals with the asked usage (kept,
    // nothing recomputed), or normals of the other usage (replaced).
    if (!mNormals)
    {
        const int quantity = mVertices ? mVertices->GetQuantity() : 0;
        // With no vertices the array has zero entries and no data.
        mNormals = new Vector3fArray(quantity, quantity > 0 ? new Vector3f[quantity] : nullptr, usage);
    }
    else if ((mNormals->GetUsage() == STATIC_ARRAY) == hardware)
    {
        profiler->End("TriMesh::GenerateNormals");
        return;
    }
    else
    {
        const int quantity = mNormals->GetQuantity();
        // The replacement keeps the old array's length, not the vertex count.
        mNormals = new Vector3fArray(quantity, quantity > 0 ? new Vector3f[quantity] : nullptr, usage);
    }
    // Virtual, so a subclass with an empty override leaves the new array uncomputed.
    UpdateModelNormals();
    profiler->End("TriMesh::GenerateNormals");
}

bool TriMesh::GetWorldTriangle(int i, Vector3f corners[3]) const
{
    int index[3];
    if (!GetTriangle(i, index[0], index[1], index[2]))
    {
        return false;
    }
    for (int k = 0; k < 3; ++k)
    {
        corners[k] = mWorld.ApplyForward(mVertices->GetData()[index[k]]);
    }
    return true;
}

void TriMesh::UpdateModelNormals()
{
    if (!mNormals)
    {
        return;
    }
    Profiler* profiler = GetProfiler();
    profiler->Begin("TriMesh::UpdateModelNormals");
    const int vertexQuantity = mVertices ? mVertices->GetQuantity() : 0;
    const Vector3f* vertices = vertexQuantity > 0 ? mVertices->GetData() : nullptr;
    // The normal array may be shorter than the vertices: only its entries are set.
    const int quantity = std::min(vertexQuantity, mNormals->GetQuantity());
    Vector3f* normals = mNormals->GetData();

    // Each vertex's face normal, assigned by every triangle that uses it, so the
    // last one counts; an unused vertex keeps the zero vector.
    std::vector<Vector3f> faces(vertexQuantity, Vector3f(0.0f, 0.0f, 0.0f));
    for (int t = 0; t < GetTriangleQuantity(); ++t)
    {
        int a = 0;
        int b = 0;
        int c = 0;
        if (GetTriangle(t, a, b, c))
        {
            // Unnormalised cross product of the edges from a; its direction follows the a, b, c
            // winding.
            const Vector3f face = (vertices[b] - vertices[a]).Cross(vertices[c] - vertices[a]);
            faces[a] = face;
            faces[b] = face;
            faces[c] = face;
        }
    }
    for (Vector3f& face : faces)
    {
        face.Normalize();
    }
    // Coincident vertices of different triangles (split seams) share one normal.
    for (int j = 0; j < quantity; ++j)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        // Every vertex is compared with every vertex, so the cost grows with the square of the
        // vertex count: 1000 vertices take a million distance tests.
        for (int k = 0; k < vertexQuantity; ++k)
        {
            if ((vertices[k] - vertices[j]).Length() < 0.01f)
            {
                sum += faces[k];
            }
        }
        sum.Normalize();
        normals[j] = sum;
    }
    profiler->End("TriMesh::UpdateModelNormals");
}

void TriMesh::DoPick(const Ray3f& ray, Array<Wm3::PickRecord*>& results)
{
    // A ray that misses the world bound is rejected before any triangle is tested.
    if (!mWorldBound->TestIntersection(ray))
    {
        return;
    }
    // The ray is moved into model space so triangles can be tested with the model vertices as they
    // are.
    const Ray3f modelRay(mWorld.ApplyInverse(ray.origin), mWorld.InvertVector(ray.direction));
    for (int t = 0; t < GetTriangleQuantity(); ++t)
    {
        int a = 0;
        int b = 0;
        int c = 0;
        if (!GetTriangle(t, a, b, c))
        {
            continue;
        }
        const Vector3f* vertices = mVertices->GetData();
        const Triangle3f triangle(vertices[a], vertices[b], vertices[c]);
        RayTriangleIntersector query(modelRay, triangle);
        if (query.Find())
        {
            // The triangle number counts every triangle, including those GetTriangle refused.
            results.Append(new PickRecord(this, query.GetRayParameter(), t, query.GetBary0(), query.GetBary1(),
                query.GetBary2()));
        }
    }
}

void TriMesh::Link(Stream& stream, LinkRecord& record)
{
    Geometry::Link(stream, record);
    // Dropping the array makes GetTriangleQuantity answer 0, so normals, picks and corners find no
    // triangles.
    if (!IndicesFit())
    {
        LogError("TriMesh::Link: '%s' has no indices that fit its vertices", GetName().GetText());
        mIndices = nullptr;
    }
}

}
