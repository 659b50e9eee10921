/*
 * Ties the library's mesh data to the wrapper's lifetime: the handle is made in the member
 * initializer and destroyed in the destructor.
 */
#include "game/physics/TriMeshData.h"

#include "game/physics/OdeLibrary.h"

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(TriMeshData, Object, "Physics.TriMeshData");
WM3_IMPLEMENT_FACTORY(TriMeshData);

namespace
{

dTriMeshDataID CreateData()
{
    // Opened first, since making this data may be the library's first use.
    OdeLibrary::Open();
    return dGeomTriMeshDataCreate();
}

}

TriMeshData::TriMeshData()
    : mHandle(CreateData())
{
}

TriMeshData::~TriMeshData()
{
    dGeomTriMeshDataDestroy(mHandle);
}

}
