/*
 * Passes each viewer on to the controlled DecalLMesh, which does all of the culling and rebuilding
 * itself.
 */
#include "effects/decal/DecalLMeshController.h"

#include "foundation/objectfile/Stream.h"
#include "scene/decal/DecalLMesh.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DecalLMeshController, Controller, "Wm3.DecalLMeshController");
WM3_IMPLEMENT_FACTORY(DecalLMeshController);

bool DecalLMeshController::UpdateForViewer(Camera* viewer)
{
    auto* mesh = DynamicCast<DecalLMesh>(GetObject());
    if (!mesh)
    {
        return false;
    }
    mesh->UpdateVisibleDecals(viewer);
    return true;
}

void DecalLMeshController::Load(Stream& stream, LinkRecord& record)
{
    // Without object data the controller reads nothing and keeps its defaults.
    if (stream.HasData())
    {
        Controller::Load(stream, record);
    }
}

}
