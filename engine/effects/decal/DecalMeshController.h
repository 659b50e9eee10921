#pragma once

#include "foundation/resource/Controller.h"

namespace Wm3
{

// Rebuilds its DecalMesh for every viewer: the mesh's arrays are emptied, the
// decals whose indices do not fit their vertices are dropped, and the decals the
// camera sees are appended in list order (a decal that does not fit is left
// out), the model bound is fitted to theirs, and the oldest decal out of
// view goes once the mesh holds too many. With no decal in view the arrays stay
// empty and the model bound keeps its last value.
//
// Record: the Controller part, read only when the stream holds object data.
class DecalMeshController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The rebuild; the camera's active planes are the same afterwards. False
    // always, and nothing is done without a viewer or for an object that is not a
    // DecalMesh.
    bool UpdateForViewer(Camera* viewer) override;

    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::DecalMeshController);
