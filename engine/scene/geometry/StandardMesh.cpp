/*
 * Builds a box mesh from the builder's settings: CreateArrays makes fresh arrays sized for the
 * shape, Box fills vertices, optional texture coordinates and indices, reverses winding when
 * inside is set, then applies the transformation. The finished TriMesh shares the vertex, index
 * and normal arrays with the builder, which holds them until the next shape replaces them.
 */
#include "scene/geometry/StandardMesh.h"

#include "foundation/math/Vector2f.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/TriMesh.h"

#include <algorithm>
#include <utility>

namespace Wm3
{

namespace
{

int Usage(bool hardware)
{
    return hardware ? Geometry::STATIC_ARRAY : Geometry::CLIENT_ARRAY;
}

}

StandardMesh::StandardMesh() = default;

StandardMesh::~StandardMesh() = default;

void StandardMesh::CreateArrays(int vertexQuantity, int triangleQuantity)
{
    // Assigning new arrays releases the builder's hold on the previous shape's arrays.
    mVertices = new Vector3fArray(vertexQuantity, new Vector3f[vertexQuantity], Usage(mVertexHardware));
    mIndices = new IntArray(3 * triangleQuantity, new int[3 * triangleQuantity], Usage(mIndexHardware));
    mNormals = mHasNormals
        ? new Vector3fArray(vertexQuantity, new Vector3f[vertexQuantity], Usage(mNormalHardware))
        : nullptr;
    mUVs = mHasUVs ? new Vector2fArray(vertexQuantity, new Vector2f[vertexQuantity], Usage(mUVHardware)) : nullptr;
}

void StandardMesh::TransformData(int vertexQuantity)
{
    // An identity transformation leaves both vertices and normals untouched.
    if (mTransform.IsIdentity())
    {
        return;
    }
    Vector3f* vertices = mVertices->GetData();
    for (int i = 0; i < vertexQuantity; ++i)
    {
        vertices[i] = mTransform.ApplyForward(vertices[i]);
    }
    if (!mNormals)
    {
        return;
    }
    // The translation is removed while normals are transformed, since they are directions, and
    // restored afterwards; renormalising undoes any length change from scaling.
    const Vector3f translate = mTransform.GetTranslate();
    mTransform.SetTranslate(Vector3f(0.0f, 0.0f, 0.0f));
    Vector3f* normals = mNormals->GetData();
    for (int i = 0; i < vertexQuantity; ++i)
    {
        normals[i] = mTransform.ApplyForward(normals[i]);
        normals[i].Normalize();
    }
    mTransform.SetTranslate(translate);
}

void StandardMesh::ReverseTriangleOrder(int triangleQuantity)
{
    int* indices = mIndices->GetData();
    for (int t = 0; t < triangleQuantity; ++t)
    {
        // Swapping the last two corners flips the winding: (0, 2, 1) becomes (0, 1, 2).
        std::swap(indices[3 * t + 1], indices[3 * t + 2]);
    }
}

SmartPointer<TriMesh> StandardMesh::Box(float xExtent, float yExtent, float zExtent)
{
    CreateArrays(8, 12);
    Vector3f* vertices = mVertices->GetData();
    const float signs[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        // Each corner is its sign row times the extents, so corner 6 is (xExtent, yExtent,
        // zExtent).
        vertices[i] = Vector3f(signs[i][0] * xExtent, signs[i][1] * yExtent, signs[i][2] * zExtent);
    }
    if (mUVs)
    {
        const Vector2f uvs[8] = {Vector2f(0.25f, 0.75f), Vector2f(0.75f, 0.75f), Vector2f(0.75f, 0.25f),
            Vector2f(0.25f, 0.25f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f),
            Vector2f(0.0f, 0.0f)};
        std::copy(uvs, uvs + 8, mUVs->GetData());
    }
    const int triangles[36] = {0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4, 0, 4, 7, 0, 7, 3, 6, 4, 5, 6, 7, 4, 6, 5, 1, 6, 1, 2,
        6, 2, 3, 6, 3, 7};
    std::copy(triangles, triangles + 36, mIndices->GetData());
    if (mInside)
    {
        // Done before the transformation, which does not read the indices.
        ReverseTriangleOrder(12);
    }
    TransformData(8);

    // Built without generated normals; when normals were asked for, the builder's transformed
    // array is attached instead.
    SmartPointer<TriMesh> mesh(new TriMesh(mVertices, mIndices, false, false));
    if (mNormals)
    {
        mesh->mNormals = mNormals;
        mesh->UpdateModelState(true);
    }
    return mesh;
}

}
