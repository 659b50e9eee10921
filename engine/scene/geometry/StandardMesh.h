#pragma once

#include "foundation/math/Transformation.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{

class IntArray;
class TriMesh;
class Vector2fArray;
class Vector3fArray;

// Builds meshes of standard shapes. The settings apply to the next shape: the
// transformation moves its vertices and normals, the hardware flags give each new
// array the static usage (kept in a hardware buffer) instead of the client one,
// the two "has" flags add normals and texture coordinates, and inside reverses the
// winding of every triangle. The builder keeps the arrays of the last shape; the
// texture coordinates stay with it, as meshes carry none.
class StandardMesh
{
public:
    StandardMesh();
    StandardMesh(const StandardMesh&) = delete;
    StandardMesh& operator=(const StandardMesh&) = delete;
    ~StandardMesh();

    // The box of the half extents about the origin: 8 vertices, 12 triangles.
    SmartPointer<TriMesh> Box(float xExtent, float yExtent, float zExtent);

    Vector2fArray* GetUVs() const { return mUVs; }

    Transformation mTransform;
    bool mVertexHardware = false;
    bool mIndexHardware = false;
    bool mNormalHardware = false;
    bool mUVHardware = false;
    bool mHasNormals = false;
    bool mHasUVs = false;
    bool mInside = false;

private:
    // New arrays for the shape's vertices and triangles, with normals and texture
    // coordinates only as asked.
    void CreateArrays(int vertexQuantity, int triangleQuantity);
    // Moves the vertices, and turns and renormalises the normals.
    void TransformData(int vertexQuantity);
    // Swaps the second and third index of each of the first triangles.
    void ReverseTriangleOrder(int triangleQuantity);

    SmartPointer<Vector3fArray> mVertices;
    SmartPointer<IntArray> mIndices;
    SmartPointer<Vector3fArray> mNormals;
    SmartPointer<Vector2fArray> mUVs;
};

}
