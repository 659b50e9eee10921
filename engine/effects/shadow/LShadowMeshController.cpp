/*
 * Turns an LShadowMesh's vertices into the shadow of its casters and stores the controller's
 * record. Update() opens the mesh's positions for writing. UpdateShadow finds the light direction
 * and the ground plane under the reference point. ProjectCasters fills mProjectedPoints from the
 * casters' positions, and DrapeOverGround gives each point a ground height and copies it into the
 * mesh. mProjectedPoints lasts from run to run, sized to the mesh's vertex count, and the model
 * bound is fitted to it afterwards. Load, Link and Save must agree on one order: light id, caster
 * ids, ground word, fade distances.
 */
#include "effects/shadow/LShadowMeshController.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/shadow/LShadowMesh.h"
#include "scene/shadow/ShadowProjection.h"
#include "scene/states/MaterialState.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LShadowMeshController, Controller, "Wm3.LShadowMeshController");
WM3_IMPLEMENT_FACTORY(LShadowMeshController);

namespace
{

constexpr int POSITIONS = 0;

// The positions of the interface's active vertices when they hold three floats
// or more, else null.
VertexAccess* Positions(VertexInterface* vertices, int mode)
{
    // With no interface the result is null. An access whose element is smaller than three floats
    // is released at once, so the caller must release every non-null result through the same
    // interface.
    VertexAccess* access = vertices ? vertices->GetVertexAccess(mode, POSITIONS, 0) : nullptr;
    if (access && VertexDeclaration::GetTypeSize(access->mElementType) < static_cast<int>(3 * sizeof(float)))
    {
        vertices->ReleaseVertexAccess(access);
        return nullptr;
    }
    return access;
}

Vector3f ReadPosition(const VertexAccess& access, int k)
{
    float position[3];
    // memcpy rather than a cast, so the element needs no float alignment; only the first 12 bytes
    // are read.
    std::memcpy(position, access.GetElement(k), sizeof(position));
    return Vector3f(position[0], position[1], position[2]);
}

}

LShadowMeshController::LShadowMeshController() = default;

LShadowMeshController::~LShadowMeshController() = default;

void LShadowMeshController::SetFadeAlphas(float ambient, float diffuse, float specular)
{
    mFadeAlphas[0] = ambient;
    mFadeAlphas[1] = diffuse;
    mFadeAlphas[2] = specular;
}

bool LShadowMeshController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    // While fading, the time step only reports success; UpdateForViewer makes the shadow for each
    // camera instead.
    return IsFading() || Update();
}

bool LShadowMeshController::UpdateForViewer(Camera* viewer)
{
    auto* mesh = DynamicCast<LShadowMesh>(GetObject());
    if (!mActive || !IsFading() || !mesh || !viewer || mCasters.GetQuantity() == 0 || !mCasters[0])
    {
        return false;
    }
    // Only the first caster's world translation counts, and a null first caster stops the fade.
    const float distance = (viewer->GetWorldLocation() - mCasters[0]->mWorld.GetTranslate()).Length();
    float strength;
    if (mFadeFarDistance == mFadeNearDistance)
    {
        // Equal near and far distances would divide by zero below, so they act as a step.
        strength = distance < mFadeNearDistance ? 1.0f : 0.0f;
    }
    else
    {
        // With near 10 and far 30, a camera 20 away gives faded 0.5 and strength 0.5; at 5 faded
        // is -0.25, clamped to 0, so strength is 1; at 40 strength is 0.
        const float faded = (distance - mFadeNearDistance) / (mFadeFarDistance - mFadeNearDistance);
        strength = 1.0f - (faded < 0.0f ? 0.0f : (faded > 1.0f ? 1.0f : faded));
    }
    if (auto* material = DynamicCast<MaterialState>(mesh->GetGlobalState(GlobalState::MATERIAL)))
    {
        material->mAmbient.a = mFadeAlphas[0] * strength;
        material->mDiffuse.a = mFadeAlphas[1] * strength;
        material->mSpecular.a = mFadeAlphas[2] * strength;
    }
    // At strength 0 the projection is skipped, the vertices keep the last shadow, and true is
    // still returned.
    if (strength > 0.0f)
    {
        Update();
    }
    return true;
}

bool LShadowMeshController::Update()
{
    // The ground query is the application's: the mesh is held while its shadow is
    // made.
    const SmartPointer<LShadowMesh> mesh = DynamicCast<LShadowMesh>(GetObject());
    if (!mesh || mCasters.GetQuantity() == 0)
    {
        return false;
    }
    Profiler* profiler = mesh->GetProfiler();
    // Every return after Begin passes through End with the same label, so the profiler's sections
    // stay paired.
    profiler->Begin("ShadowMeshController::Update");
    VertexInterface* vertices = mesh->GetVertexInterface();
    VertexAccess* positions = Positions(vertices, VertexInterface::WRITE);
    if (!positions)
    {
        LogInfo("LShadowMeshController::Update: could not obtain vertexaccessto shadowmesh");
        profiler->End("ShadowMeshController::Update");
        return false;
    }
    const bool made = UpdateShadow(*mesh, *positions);
    profiler->End("ShadowMeshController::Update");
    vertices->ReleaseVertexAccess(positions);
    if (made && mProjectedPoints.GetQuantity() > 0)
    {
        // The count is the mesh's vertex count, so the zeroed new entries, at the origin, enter
        // the bound too.
        mesh->mModelBound->ComputeFromData(mProjectedPoints.GetQuantity(), mProjectedPoints.GetArray());
        mesh->UpdateModelState(true);
    }
    return made;
}

bool LShadowMeshController::UpdateShadow(LShadowMesh& mesh, VertexAccess& positions)
{
    // New entries start at the origin; the others keep the last shadow's points.
    const int kept = mProjectedPoints.GetQuantity();
    // Resized before any early return, so a failed update still leaves mProjectedPoints sized to
    // the current vertex count.
    mProjectedPoints.SetQuantity(positions.mCount);
    for (int i = kept; i < positions.mCount; ++i)
    {
        mProjectedPoints[i] = Vector3f(0.0f, 0.0f, 0.0f);
    }

    Vector3f reference, lightDirection;
    // Short-circuit order: the reference point is read only once a ground query exists, and a
    // point light needs the reference point for its direction.
    if (!mGroundQuery || !GetReferencePoint(mesh, reference) || !GetLightDirection(reference, lightDirection))
    {
        return false;
    }
    ShadowProjection projection(*mGroundQuery, mesh.mReference.mQueryArgument);
    Vector3f point, normal;
    if (!projection.FindGround(reference, lightDirection, 0.6f * mesh.mWorldBound->GetRadius(), point, normal))
    {
        LogInfo("%s: no ground collision", mesh.GetName().GetText());
        LogInfo("  ref %f %f %f", reference.x, reference.y, reference.z);
        return false;
    }
    normal.Normalize();
    // The test comes after Normalize, so it covers the normalized normal.
    if (!point.IsFinite() || !normal.IsFinite())
    {
        return false;
    }
    projection.SetPlane(normal, point, lightDirection);
    const int written = ProjectCasters(projection);
    // With nothing written the mesh is left as it was, yet true is returned and Update refits the
    // bound to the unchanged points.
    if (written > 0)
    {
        DrapeOverGround(projection, reference, positions, written);
    }
    return true;
}

bool LShadowMeshController::GetReferencePoint(const LShadowMesh& mesh, Vector3f& reference) const
{
    return mesh.mReference.GetPoint(reference);
}

bool LShadowMeshController::GetLightDirection(const Vector3f& reference, Vector3f& direction) const
{
    if (!mLight)
    {
        return false;
    }
    switch (mLight->mType)
    {
    case Light::LT_DIRECTIONAL:
    case Light::LT_SPOT:
        direction = mLight->GetDirection();
        break;
    case Light::LT_POINT:
        // From the light to the reference point, so it points away from the light as a directional
        // light's does.
        direction = reference - mLight->GetPosition();
        break;
    default:
        return false;
    }
    direction.Normalize();
    return true;
}

int LShadowMeshController::ProjectCasters(ShadowProjection& projection)
{
    Vector3f* projected = mProjectedPoints.GetArray();
    // The capacity is the mesh's vertex count set in UpdateShadow; both loops stop once it is
    // reached and further caster points are dropped.
    const int capacity = mProjectedPoints.GetQuantity();
    int written = 0;
    for (int c = 0; c < mCasters.GetQuantity() && written < capacity; ++c)
    {
        LockableGeometry* caster = mCasters[c];
        // Null casters and positions under three floats are skipped without taking a slot.
        VertexAccess* points = caster ? Positions(caster->GetVertexInterface(), VertexInterface::READ) : nullptr;
        if (!points)
        {
            continue;
        }
        const Transformation& world = caster->mWorld;
        if (mVectorized)
        {
            projection.SetVectorTransform(world);
        }
        for (int k = 0; k < points->mCount && written < capacity; ++k)
        {
            const Vector3f point = ReadPosition(*points, k);
            if (mVectorized)
            {
                projected[written++] = projection.ProjectVectorized(point);
            }
            else
            {
                // The scalar path skips the multiplication for the identity and otherwise moves
                // each point to world space before projecting.
                projected[written++] = projection.Project(world.IsIdentity() ? point : world.ApplyForward(point));
            }
        }
        caster->GetVertexInterface()->ReleaseVertexAccess(points);
    }
    return written;
}

void LShadowMeshController::DrapeOverGround(ShadowProjection& projection, const Vector3f& reference,
    VertexAccess& positions, int quantity)
{
    // Heights are sampled once around the reference point; GetHeight then reads them for each
    // point.
    projection.SampleHeights(reference);
    for (int v = 0; v < quantity; ++v)
    {
        Vector3f& point = mProjectedPoints[v];
        // Only y changes; the result stays in mProjectedPoints and is also written to vertex v,
        // while vertices from quantity on keep their old positions.
        point.y = projection.GetHeight(point) + mHeightOffset;
        const float position[3] = {point.x, point.y, point.z};
        std::memcpy(positions.GetElement(v), position, sizeof(position));
    }
}

int LShadowMeshController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 80;
}

void LShadowMeshController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::uint32_t light = 0;
    stream.Read4(light);
    record.AddLinkId(light);
    int quantity = 0;
    // The caster count from ReadLinkIds is charged against the budget, one smart pointer each,
    // before the array grows; on failure nothing more is read.
    if (!record.ReadLinkIds(stream, quantity) ||
        !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(SmartPointer<LockableGeometry>))))
    {
        return;
    }
    // Emptied at link of whatever does not name a loaded lockable geometry.
    mCasters.SetQuantity(quantity);
    // Read only to advance the stream; the query from SetGroundQuery stays.
    std::uint32_t groundQuery = 0;
    stream.Read4(groundQuery);
    stream.Read4(mFadeNearDistance);
    stream.Read4(mFadeFarDistance);
}

void LShadowMeshController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    mLight = DynamicCast<Light>(stream.FindLinkedObject(record.GetNextLinkId()));
    // The count Load set is taken before RemoveAll, and each id is consumed even when it resolves
    // to nothing, so the id sequence stays in step.
    const int quantity = mCasters.GetQuantity();
    mCasters.RemoveAll();
    for (int i = 0; i < quantity; ++i)
    {
        if (auto* caster = DynamicCast<LockableGeometry>(stream.FindLinkedObject(record.GetNextLinkId())))
        {
            // Unresolved ids are dropped, so later casters move to lower indices.
            mCasters.Append(caster);
        }
    }
}

bool LShadowMeshController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mLight)
    {
        stream.Register(mLight, this, nullptr);
    }
    return true;
}

void LShadowMeshController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteObjectPointer(mLight);
    stream.Write4(static_cast<std::int32_t>(mCasters.GetQuantity()));
    for (int i = 0; i < mCasters.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mCasters[i]);
    }
    // The ground query is the application's, not an object of the file.
    stream.Write4(static_cast<std::int32_t>(0));
    stream.Write4(mFadeNearDistance);
    stream.Write4(mFadeFarDistance);
}

int LShadowMeshController::GetDiskSize(const StreamVersion& version) const
{
    // 20 bytes: light id, caster count, ground word and two fade floats, 4 each; three casters add
    // 12 more.
    return Controller::GetDiskSize(version) + 20 + 4 * mCasters.GetQuantity();
}

}
