/*
 * Implements the combined billboard mesh. Draw and UpdateWorldData hook two per-billboard passes
 * into the usual TriMesh path: one turns vertices before drawing, the other runs sprite-sheet
 * controllers before the world update. Both passes walk mBillboards in order and write into the
 * mesh's own arrays from index 0, so the order of AddBillboard fixes where each billboard lands.
 * Vertex slots advance by each source's vertex count and coordinate slots by its coordinate count;
 * the two stay lined up when these counts match.
 */
#include "effects/billboard/EcoMesh.h"

#include "effects/billboard/EcoAnimatedBillboardsController.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(EcoMesh, TriMesh, "Wm3.EcoMesh");
WM3_IMPLEMENT_FACTORY(EcoMesh);

namespace
{

// The first texture-coordinate set of the spatial's current effect, or null.
Vector2fArray* FirstCoordinates(const Spatial& spatial)
{
    // Gives null for a missing effect or an effect without coordinate sets; callers then count
    // zero coordinates.
    const Effect* effect = spatial.GetCurrentEffect();
    return effect && effect->mUVs.GetQuantity() > 0 ? effect->mUVs[0].Get() : nullptr;
}

}

EcoMesh::EcoMesh() = default;

EcoMesh::EcoMesh(Vector3fArray* vertices, IntArray* indices)
    : TriMesh(vertices, indices, false, false)
{
}

EcoMesh::~EcoMesh() = default;

void EcoMesh::AddBillboard(Geometry* source, const Transformation& placement)
{
    mBillboards.Append(Billboard{source, placement});
}

void EcoMesh::Draw(Renderer* renderer, int flag)
{
    // Without a renderer or camera the vertices keep their last turned positions.
    if (mFaceCamera && renderer && renderer->GetCamera())
    {
        UpdateBillboards(*renderer->GetCamera());
    }
    TriMesh::Draw(renderer, flag);
}

void EcoMesh::UpdateWorldData(double time)
{
    if (mAnimate)
    {
        UpdateAnimation(time);
    }
    TriMesh::UpdateWorldData(time);
}

void EcoMesh::UpdateBillboards(const Camera& camera)
{
    if (!mVertices)
    {
        return;
    }
    // The camera's axis 2 is brought back through the world transformation. Only its x and z parts
    // set the angle, so the turn is about y alone: a direction (1, 0, 0) gives atan2(1, 0) = pi/2
    // and a turn of -pi/2.
    const Vector3f direction = mWorld.InvertVector(camera.GetWorldAxis(2));
    const Matrix3f turn = Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), -std::atan2(direction.x, direction.z));
    Vector3f* target = mVertices->GetData();
    const int room = mVertices->GetQuantity();
    int k = 0;
    for (int b = 0; b < mBillboards.GetQuantity() && k < room; ++b)
    {
        const Billboard& billboard = mBillboards[b];
        // A billboard without a source or source vertices takes no vertex slots, so the billboards
        // after it move up.
        const Vector3fArray* source = billboard.mSource ? billboard.mSource->mVertices.Get() : nullptr;
        if (!source)
        {
            continue;
        }
        const Vector3f& placement = billboard.mPlacement.GetTranslate();
        const Vector3f* points = source->GetData();
        const int count = std::min(source->GetQuantity(), room - k);
        for (int i = 0; i < count; ++i)
        {
            // k runs on across billboards and each count is clipped to room - k, so writing stops
            // exactly at the end of the mesh's vertices.
            target[k++] = turn.TransformTransposed(points[i]) + placement;
        }
    }
    mVertices->MarkChanged();
}

bool EcoMesh::UpdateAnimation(double time)
{
    Vector2fArray* target = FirstCoordinates(*this);
    // Without a mesh coordinate set the room is 0 and nothing is copied, yet each controller still
    // runs.
    const int room = target ? target->GetQuantity() : 0;
    bool copied = false;
    int offset = 0;
    for (int b = 0; b < mBillboards.GetQuantity(); ++b)
    {
        Geometry* source = mBillboards[b].mSource;
        if (!source)
        {
            continue;
        }
        const Vector2fArray* coordinates = FirstCoordinates(*source);
        const int count = coordinates ? coordinates->GetQuantity() : 0;
        // This branch and a failed update still advance the offset by count below, so later
        // billboards keep their places.
        if (source->GetControllerQuantity() > 1)
        {
            LogError("Animated billboard '%s' has more than one controller", source->GetName().GetText());
        }
        else if (Controller* controller = source->GetController(0);
                 controller && controller->IsDerivedFrom(EcoAnimatedBillboardsController::ClassType()) &&
                 controller->Update(time) && coordinates && target)
        {
            // The copy is clipped to the room left: with room 10, offset 8 and count 4 only 2 are
            // copied, and an offset past the room makes the copy negative, so it is skipped.
            const int copy = std::min(count, room - offset);
            if (copy > 0)
            {
                std::copy(coordinates->GetData(), coordinates->GetData() + copy, target->GetData() + offset);
                copied = true;
            }
        }
        offset += count;
    }
    // The mesh's coordinates are marked once, and only when some billboard actually wrote into
    // them.
    if (copied)
    {
        target->MarkChanged();
    }
    return copied;
}

int EcoMesh::GetMemorySize() const
{
    return TriMesh::GetMemorySize() + 40;
}

}
