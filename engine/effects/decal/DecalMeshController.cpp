/*
 * Rebuilds a DecalMesh for each viewer from its decal list. UpdateForViewer clears the mesh's four
 * arrays, culls each decal against the camera, appends the visible ones and merges their bounds,
 * then has the mesh remove its oldest decal. Each decal's mCulled flag is left set for the last
 * viewer.
 */
#include "effects/decal/DecalMeshController.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/decal/DecalMesh.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DecalMeshController, Controller, "Wm3.DecalMeshController");
WM3_IMPLEMENT_FACTORY(DecalMeshController);

namespace
{

// A null array is skipped, so a mesh without normals or colors still rebuilds.
template <class A>
void Empty(A* array)
{
    if (array)
    {
        array->SetQuantity(0);
    }
}

}

bool DecalMeshController::UpdateForViewer(Camera* viewer)
{
    auto* mesh = DynamicCast<DecalMesh>(GetObject());
    if (!mesh || !viewer)
    {
        return false;
    }
    Empty(mesh->mVertices.Get());
    Empty(mesh->mIndices.Get());
    Empty(mesh->mNormals.Get());
    Empty(mesh->mColors.Get());
    mesh->DropUnfitDecals();

    bool firstVisible = true;
    for (int i = 0; i < mesh->GetDecalQuantity(); ++i)
    {
        Decal& decal = *mesh->GetDecal(i);
        // The bound is tested alone: the planes a test drops stay for the next.
        const std::uint32_t planes = viewer->GetPlaneState();
        decal.mCulled = viewer->IsCulled(decal.mModelBound);
        viewer->SetPlaneState(planes);
        if (decal.mCulled)
        {
            continue;
        }
        mesh->AppendGeometry(decal);
        if (firstVisible)
        {
            // The first visible decal's bound replaces the old model bound, so nothing from the
            // previous viewer's bound survives; later decals only grow it.
            mesh->mModelBound->CopyFrom(decal.mModelBound);
            firstVisible = false;
        }
        else
        {
            mesh->mModelBound->GrowToContain(decal.mModelBound);
        }
    }
    mesh->RemoveOldestDecal();
    return false;
}

void DecalMeshController::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        Controller::Load(stream, record);
    }
}

}
