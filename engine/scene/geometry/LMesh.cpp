/*
 * Builds the lockable triangle mesh on LockableGeometry with the triangle-mesh geometry type,
 * changing only how the inherited record is read.
 */
#include "scene/geometry/LMesh.h"

#include "foundation/objectfile/Stream.h"
#include "scene/geometry/Geometry.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LMesh, LockableGeometry, "Wm3.LMesh");
WM3_IMPLEMENT_FACTORY(LMesh);

LMesh::LMesh()
    : LockableGeometry(Geometry::GT_TRIMESH)
{
}

LMesh::LMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface)
    : LockableGeometry(Geometry::GT_TRIMESH, indexInterface, vertexInterface)
{
}

LMesh::~LMesh() = default;

void LMesh::Load(Stream& stream, LinkRecord& record)
{
    // An empty stream leaves the mesh exactly as its constructor made it.
    if (stream.HasData())
    {
        LockableGeometry::Load(stream, record);
    }
}

}
