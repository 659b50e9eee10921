#pragma once

#include "foundation/object/WeakPointer.h"
#include "game/physics/Geometry.h"

namespace Wm3::Physics
{

class TriMeshData;

// A triangle-mesh geometry on the library data of a TriMeshData, which the
// geometry links without a reference; the data must outlive the geometry's
// library object. Without data (none set, or gone) Create makes nothing.
class GeomTriMesh : public Geometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Makes the triangle-mesh geometry in the space, without callbacks; leaves the
    // handle null while no data is set.
    void Create(dSpaceID space) override;

    void SetData(TriMeshData* data);
    // Null once the data is gone.
    TriMeshData* GetData() const { return mData; }

private:
    WeakPointer<TriMeshData> mData;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::GeomTriMesh);
