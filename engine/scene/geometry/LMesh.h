#pragma once

#include "scene/geometry/LockableGeometry.h"

namespace Wm3
{

// The lockable indexed triangle mesh: three indices of the index interface per
// triangle.
//
// Record: the LockableGeometry part, read only when the stream holds data.
class LMesh : public LockableGeometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    LMesh();
    LMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface);
    ~LMesh() override;

    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::LMesh);
