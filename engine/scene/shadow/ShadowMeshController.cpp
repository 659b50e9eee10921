/*
 * Drives a shadow mesh at each update. UpdateShadow takes the reference point and a light
 * direction and has a ShadowProjection find the ground plane under the point. Project then moves
 * the sources' vertices onto that plane. Finally the ground heights are sampled over the projected
 * extent, and each written vertex gets its y from them plus the height offset. The projection
 * lives for one update only, so its extent and height grid never carry over between frames. Load
 * queues ids that Link reads back in the same order: the light first, then the sources.
 */
#include "scene/shadow/ShadowMeshController.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/shadow/GroundQuery.h"
#include "scene/shadow/ShadowMesh.h"
#include "scene/shadow/ShadowProjection.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShadowMeshController, Controller, "Wm3.ShadowMeshController");
WM3_IMPLEMENT_FACTORY(ShadowMeshController);

bool ShadowMeshController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    // With no sources there is nothing to project, so the mesh is left untouched and the update
    // still counts as done.
    if (mSources.GetQuantity() == 0)
    {
        return true;
    }
    // A controller attached to anything other than a ShadowMesh does nothing.
    const SmartPointer<ShadowMesh> mesh = DynamicCast<ShadowMesh>(GetObject());
    if (!mesh)
    {
        return true;
    }
    Profiler* profiler = mesh->GetProfiler();
    profiler->Begin("ShadowMeshController::Update");
    const bool answer = UpdateShadow(*mesh);
    profiler->End("ShadowMeshController::Update");
    return answer;
}

bool ShadowMeshController::UpdateShadow(ShadowMesh& mesh)
{
    Vector3f reference;
    // Without a reference point, a light or a ground query there is nowhere to cast the rays from,
    // so true is answered and the mesh is left as it was.
    if (!mesh.mReference.GetPoint(reference) || !mLight || !mGroundQuery)
    {
        return true;
    }
    Vector3f lightDirection;
    switch (mLight->mType)
    {
    case Light::LT_DIRECTIONAL:
    case Light::LT_SPOT:
        lightDirection = mLight->GetDirection();
        break;
    case Light::LT_POINT:
        // The direction points from the light through the reference and is not normalized: a light
        // at (0,10,0) with the reference at (2,0,0) gives (2,-10,0). SetPlane divides by n·L, so
        // the length cancels in the projection step.
        lightDirection = reference - mLight->GetPosition();
        break;
    default:
        return true;
    }

    ShadowProjection projection(*mGroundQuery, mesh.mReference.mQueryArgument);
    Vector3f point, normal;
    // The four side rays start 0.6 of the world bound's radius from the reference; a radius of 5
    // puts them 3 units away along ±x and ±z.
    if (!projection.FindGround(reference, lightDirection, 0.6f * mesh.mWorldBound->GetRadius(), point, normal))
    {
        LogInfo("%s: no ground collision", mesh.GetName().GetText());
        LogInfo("  ref %f %f %f", reference.x, reference.y, reference.z);
        return false;
    }
    // FindGround answers a sum of up to five normals, and normalizing it turns the sum into the
    // unit normal that SetPlane needs.
    normal.Normalize();
    if (!point.IsFinite() || !normal.IsFinite())
    {
        return true;
    }
    // SetPlane also empties the extent, so it must come before Project, which grows the extent
    // point by point.
    projection.SetPlane(normal, point, lightDirection);
    Vector3f* vertices = mesh.mVertices ? mesh.mVertices->GetData() : nullptr;
    // A mesh without a vertex array gets capacity 0, so Project writes nothing and the null
    // pointer is never indexed.
    const int capacity = mesh.mVertices ? mesh.mVertices->GetQuantity() : 0;
    const int written = Project(projection, vertices, capacity);
    if (written > 0)
    {
        // Heights are sampled only after every point has been projected, because the grid spans
        // the finished extent. When nothing was written, no height rays are cast.
        projection.SampleHeights(reference);
        for (int v = 0; v < written; ++v)
        {
            // Only y is replaced. x and z stay where the projection put them, and the offset lifts
            // the shadow off the sampled ground.
            vertices[v].y = projection.GetHeight(vertices[v]) + mHeightOffset;
        }
        mesh.mVertices->MarkChanged();
    }
    mesh.UpdateModelState(true);
    return true;
}

int ShadowMeshController::Project(ShadowProjection& projection, Vector3f* vertices, int capacity) const
{
    int written = 0;
    for (int s = 0; s < mSources.GetQuantity(); ++s)
    {
        const Geometry* source = mSources[s];
        if (!source || !source->mVertices)
        {
            continue;
        }
        const Transformation& world = source->mWorld;
        // The 4-wide path loads the source's matrix once per source. The scalar path applies the
        // transformation point by point and skips it when it is the identity.
        if (mVectorized)
        {
            projection.SetVectorTransform(world);
        }
        const Vector3f* points = source->mVertices->GetData();
        const int quantity = source->mVertices->GetQuantity();
        // Writing stops at capacity, even in the middle of a source, and later sources then add
        // nothing. For example, capacity 10 with sources of 6 and 8 vertices takes 6 and then 4.
        for (int i = 0; i < quantity && written < capacity; ++i)
        {
            if (mVectorized)
            {
                vertices[written++] = projection.ProjectVectorized(points[i]);
            }
            else
            {
                const Vector3f& point = points[i];
                vertices[written++] = projection.Project(world.IsIdentity() ? point : world.ApplyForward(point));
            }
        }
    }
    return written;
}

void ShadowMeshController::SetObject(SceneObject* object)
{
    Controller::SetObject(object);
    auto* geometry = DynamicCast<Geometry>(object);
    if (geometry && geometry->mVertices)
    {
        Vector3f* vertices = geometry->mVertices->GetData();
        for (int i = 0; i < geometry->mVertices->GetQuantity(); ++i)
        {
            // Vertices beyond those an update writes therefore stay at the origin.
            vertices[i] = Vector3f(0.0f, 0.0f, 0.0f);
        }
        geometry->mVertices->MarkChanged();
    }
}

int ShadowMeshController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 40;
}

void ShadowMeshController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::uint32_t light = 0;
    // The light's id is queued before the source ids, which is the order Link reads them back.
    stream.Read4(light);
    record.AddLinkId(light);
    int quantity = 0;
    // If the source ids cannot be read or their allocation is refused, loading stops here, before
    // the sources are sized and before the ground-query word is read.
    if (!record.ReadLinkIds(stream, quantity) ||
        !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(SmartPointer<Geometry>))))
    {
        return;
    }
    // Emptied at link of whatever does not name a loaded geometry.
    mSources.SetQuantity(quantity);
    // Read only to keep the stream in step; the value is dropped.
    std::uint32_t groundQuery = 0;
    stream.Read4(groundQuery);
}

void ShadowMeshController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    mLight = DynamicCast<Light>(stream.FindLinkedObject(record.GetNextLinkId()));
    const int quantity = mSources.GetQuantity();
    // The loaded quantity only counts the ids to consume. The array is rebuilt from the geometries
    // found, so an id naming no geometry shrinks it, yet that id is still consumed and later reads
    // stay in step.
    mSources.RemoveAll();
    for (int i = 0; i < quantity; ++i)
    {
        if (auto* source = DynamicCast<Geometry>(stream.FindLinkedObject(record.GetNextLinkId())))
        {
            mSources.Append(source);
        }
    }
}

bool ShadowMeshController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    // Only the light is registered here; the sources are not.
    if (mLight)
    {
        stream.Register(mLight, this, nullptr);
    }
    return true;
}

void ShadowMeshController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteObjectPointer(mLight);
    // The count comes before the source ids, the same layout Load reads back.
    stream.Write4(static_cast<std::int32_t>(mSources.GetQuantity()));
    for (int i = 0; i < mSources.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mSources[i]);
    }
    // The ground query is the application's, not an object of the file.
    stream.Write4(static_cast<std::int32_t>(0));
}

int ShadowMeshController::GetDiskSize(const StreamVersion& version) const
{
    // 12 covers the light id, the source count and the ground-query word, at 4 bytes each.
    return Controller::GetDiskSize(version) + 12 + 4 * mSources.GetQuantity();
}

}
