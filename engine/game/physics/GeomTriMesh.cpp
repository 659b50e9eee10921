/*
 * Creates the triangle-mesh geometry from the linked data's library handle. SetData only links the
 * data, so it must come before Create.
 */
#include "game/physics/GeomTriMesh.h"

#include "game/physics/OdeLibrary.h"
#include "game/physics/TriMeshData.h"

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(GeomTriMesh, Geometry, "Physics.GeomTriMesh");
WM3_IMPLEMENT_FACTORY(GeomTriMesh);

void GeomTriMesh::SetData(TriMeshData* data)
{
    mData = data;
}

void GeomTriMesh::Create(dSpaceID space)
{
    if (!mData)
    {
        return;
    }
    OdeLibrary::Open();
    SetHandle(dCreateTriMesh(space, mData->GetHandle(), nullptr, nullptr, nullptr));
}

}
