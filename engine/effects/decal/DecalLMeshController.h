#pragma once

#include "foundation/resource/Controller.h"

namespace Wm3
{

// Has its DecalLMesh cull its decals and rebuild its buffers for every viewer
// (DecalLMesh::UpdateVisibleDecals).
//
// Record: the Controller part, read only when the stream holds object data.
class DecalLMeshController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // True after the rebuild; false, doing nothing, for an object that is not a
    // DecalLMesh.
    bool UpdateForViewer(Camera* viewer) override;

    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::DecalLMeshController);
