/*
 * Holds a fixed number of mirror planes and their reflectances for an effect drawn by the
 * renderer's planar reflection path, and carries them through cloning, name search and the object
 * file. Planes and reflectances are two parallel vectors of the same length, and every indexed
 * accessor checks the range. Loading runs in stages: Load reads the count and reflectances and
 * queues one link id per plane, Link resolves the ids in the same order, and Register hands each
 * present plane to the stream. Save writes in the order Load reads.
 */
#include "effects/planar/PlanarReflectionEffect.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/geometry/TriMesh.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PlanarReflectionEffect, Effect, "Wm3.PlanarReflectionEffect");
WM3_IMPLEMENT_FACTORY(PlanarReflectionEffect);

namespace
{

// A plane's bytes on disk: its reflectance and its id.
constexpr int PLANE_DISK_SIZE = 8;

}

// A negative count gives no planes, and both vectors start the same length.
PlanarReflectionEffect::PlanarReflectionEffect(int planeQuantity)
    : mPlanes(std::max(planeQuantity, 0)),
      mReflectances(std::max(planeQuantity, 0), 0.0f)
{
    mDraw = &Renderer::DrawPlanarReflection;
}

PlanarReflectionEffect::~PlanarReflectionEffect() = default;

TriMesh* PlanarReflectionEffect::GetPlane(int i) const
{
    return i >= 0 && i < GetPlaneQuantity() ? mPlanes[i].Get() : nullptr;
}

void PlanarReflectionEffect::SetPlane(int i, TriMesh* plane)
{
    if (i >= 0 && i < GetPlaneQuantity())
    {
        mPlanes[i] = plane;
    }
}

float PlanarReflectionEffect::GetReflectance(int i) const
{
    return i >= 0 && i < GetPlaneQuantity() ? mReflectances[i] : 0.0f;
}

void PlanarReflectionEffect::SetReflectance(int i, float reflectance)
{
    if (i >= 0 && i < GetPlaneQuantity())
    {
        mReflectances[i] = reflectance;
    }
}

SmartPointer<Effect> PlanarReflectionEffect::Clone()
{
    SmartPointer<Effect> clone(new PlanarReflectionEffect(GetPlaneQuantity()));
    // The clone has the same plane count, so CopyTo fills every plane.
    CopyTo(clone);
    return clone;
}

void PlanarReflectionEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    auto* effect = DynamicCast<PlanarReflectionEffect>(target);
    if (!effect)
    {
        return;
    }
    // A target with fewer planes gets only the first ones; a target with more keeps its extra
    // planes untouched.
    const int planes = std::min(GetPlaneQuantity(), effect->GetPlaneQuantity());
    for (int i = 0; i < planes; ++i)
    {
        // The target shares the same mesh objects rather than copies of them.
        effect->mPlanes[i] = mPlanes[i];
        effect->mReflectances[i] = mReflectances[i];
    }
}

Object* PlanarReflectionEffect::SearchObjectByName(const String& name)
{
    if (Object* found = Effect::SearchObjectByName(name))
    {
        return found;
    }
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        if (Object* found = NameSearch::Find(plane, name))
        {
            return found;
        }
    }
    return nullptr;
}

void PlanarReflectionEffect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Effect::SearchAllObjectsByName(name, objects);
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        NameSearch::FindAll(plane, name, objects);
    }
}

int PlanarReflectionEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 12 + 8 * GetPlaneQuantity();
}

void PlanarReflectionEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    int planes = 0;
    // A count of none or fewer reads nothing more.
    if (!stream.ReadCountOrNone(planes, PLANE_DISK_SIZE)
        || !stream.ReserveAllocation(planes, sizeof(SmartPointer<TriMesh>) + sizeof(float)))
    {
        return;
    }
    // Earlier planes are replaced only after both checks pass.
    mPlanes.assign(planes, nullptr);
    mReflectances.assign(planes, 0.0f);
    stream.Read4Array(planes, mReflectances.data());
    for (int i = 0; i < planes; ++i)
    {
        std::uint32_t id = 0;
        // Ids are queued in plane order, and Link takes them back with GetNextLinkId in that same
        // order.
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void PlanarReflectionEffect::Link(Stream& stream, LinkRecord& record)
{
    Effect::Link(stream, record);
    for (SmartPointer<TriMesh>& plane : mPlanes)
    {
        // An id that resolves to something other than a TriMesh becomes null through DynamicCast.
        TriMesh* linked = DynamicCast<TriMesh>(stream.FindLinkedObject(record.GetNextLinkId()));
        // A plane that would hold this effect (as its own effect) stays empty: the
        // name searches would never end.
        if (linked && !stream.Join(this, linked, "PlanarReflectionEffect::Link", "plane"))
        {
            linked = nullptr;
        }
        if (linked != plane.Get())
        {
            plane = linked;
        }
    }
}

bool PlanarReflectionEffect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Effect::Register(stream, parent, externalName))
    {
        return false;
    }
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        if (plane)
        {
            // Empty planes are skipped.
            stream.Register(plane, this, nullptr);
        }
    }
    return true;
}

void PlanarReflectionEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    // Written as int32 to match Load; with no planes only the count is written, and Load then
    // reads nothing more.
    stream.Write4(static_cast<std::int32_t>(GetPlaneQuantity()));
    stream.Write4Array(GetPlaneQuantity(), mReflectances.data());
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        // PLANE_DISK_SIZE counts each plane's pointer as a 4-byte id.
        stream.WriteObjectPointer(plane);
    }
}

int PlanarReflectionEffect::GetDiskSize(const StreamVersion& version) const
{
    // The 4 bytes are for the count.
    return Effect::GetDiskSize(version) + 4 + PLANE_DISK_SIZE * GetPlaneQuantity();
}

}
