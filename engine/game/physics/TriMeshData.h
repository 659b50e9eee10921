#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/Object.h"

#include <ode/collision.h>

namespace Wm3::Physics
{

// The library's triangle-mesh data, made at construction and destroyed with the
// wrapper, with the vertex and index arrays (three indices per triangle) that the
// simulation fills and hands to it. Geometries built on the data must be destroyed
// before it.
class TriMeshData : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    TriMeshData();
    ~TriMeshData() override;

    dTriMeshDataID GetHandle() const { return mHandle; }
    Array<Vector3f>& GetVertices() { return mVertices; }
    Array<int>& GetIndices() { return mIndices; }

private:
    dTriMeshDataID mHandle;
    Array<Vector3f> mVertices;
    Array<int> mIndices;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::TriMeshData);
