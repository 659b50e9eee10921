/*
 * Attaches planar shadows to an effect by holding, for each plane, a receiving mesh, the light
 * that casts onto it and a shadow colour, in three parallel vectors that the constructor and Load
 * always size together. GetPlaneQuantity reads mPlanes, so it bounds all three, and every indexed
 * accessor checks it before touching a vector. Streaming runs Load, then Link, then Register and
 * Save. Load reads the colours and queues the plane ids and then the light ids, and Link resolves
 * them in that same order, which is the order Save writes them.
 */
#include "effects/planar/PlanarShadowEffect.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PlanarShadowEffect, Effect, "Wm3.PlanarShadowEffect");
WM3_IMPLEMENT_FACTORY(PlanarShadowEffect);

namespace
{

// A plane's bytes on disk: its colour, its id and its light's id.
constexpr int PLANE_DISK_SIZE = 24;
// Returned for out-of-range colours and given to every new or freshly loaded colour slot.
const ColorRGBA gsCleared(0.0f, 0.0f, 0.0f, 0.0f);

// A plane or light that would hold the effect (through its own effect) stays
// empty: the name searches would never end.
template <class T>
void LinkAll(Stream& stream, LinkRecord& record, const Object* effect, const char* kind,
    std::vector<SmartPointer<T>>& slots)
{
    // Each slot takes the next queued id, so the number of ids consumed equals slots.size(), which
    // Load set to the count it read.
    for (SmartPointer<T>& slot : slots)
    {
        T* linked = DynamicCast<T>(stream.FindLinkedObject(record.GetNextLinkId()));
        // A linked object the stream refuses to join leaves the slot null; an id that does not
        // resolve to a T is null after the cast as well.
        if (linked && !stream.Join(effect, linked, "PlanarShadowEffect::Link", kind))
        {
            linked = nullptr;
        }
        if (linked != slot.Get())
        {
            slot = linked;
        }
    }
}

}

// Negative counts clamp to zero, so PlanarShadowEffect(-3) has no planes; colours start cleared,
// and meshes and lights start null.
PlanarShadowEffect::PlanarShadowEffect(int planeQuantity)
    : mPlanes(std::max(planeQuantity, 0)),
      mLights(std::max(planeQuantity, 0)),
      mShadowColors(std::max(planeQuantity, 0), gsCleared)
{
    mDraw = &Renderer::DrawPlanarShadow;
}

PlanarShadowEffect::~PlanarShadowEffect() = default;

TriMesh* PlanarShadowEffect::GetPlane(int i) const
{
    return i >= 0 && i < GetPlaneQuantity() ? mPlanes[i].Get() : nullptr;
}

void PlanarShadowEffect::SetPlane(int i, TriMesh* plane)
{
    if (i >= 0 && i < GetPlaneQuantity())
    {
        mPlanes[i] = plane;
    }
}

Light* PlanarShadowEffect::GetLight(int i) const
{
    return i >= 0 && i < GetPlaneQuantity() ? mLights[i].Get() : nullptr;
}

void PlanarShadowEffect::SetLight(int i, Light* light)
{
    if (i >= 0 && i < GetPlaneQuantity())
    {
        mLights[i] = light;
    }
}

ColorRGBA PlanarShadowEffect::GetShadowColor(int i) const
{
    return i >= 0 && i < GetPlaneQuantity() ? mShadowColors[i] : gsCleared;
}

void PlanarShadowEffect::SetShadowColor(int i, const ColorRGBA& color)
{
    if (i >= 0 && i < GetPlaneQuantity())
    {
        mShadowColors[i] = color;
    }
}

SmartPointer<Effect> PlanarShadowEffect::Clone()
{
    SmartPointer<Effect> clone(new PlanarShadowEffect(GetPlaneQuantity()));
    CopyTo(clone);
    return clone;
}

void PlanarShadowEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    auto* effect = DynamicCast<PlanarShadowEffect>(target);
    if (!effect)
    {
        return;
    }
    // Copies only the slots both effects have. From 4 planes into a target of 2, slots 0 and 1 are
    // copied; into a target of 6, slots 4 and 5 keep their values. Meshes and lights are shared by
    // smart pointer.
    const int planes = std::min(GetPlaneQuantity(), effect->GetPlaneQuantity());
    for (int i = 0; i < planes; ++i)
    {
        effect->mPlanes[i] = mPlanes[i];
        effect->mLights[i] = mLights[i];
        effect->mShadowColors[i] = mShadowColors[i];
    }
}

Object* PlanarShadowEffect::SearchObjectByName(const String& name)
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
    for (const SmartPointer<Light>& light : mLights)
    {
        if (Object* found = NameSearch::Find(light, name))
        {
            return found;
        }
    }
    return nullptr;
}

void PlanarShadowEffect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Effect::SearchAllObjectsByName(name, objects);
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        NameSearch::FindAll(plane, name, objects);
    }
    for (const SmartPointer<Light>& light : mLights)
    {
        NameSearch::FindAll(light, name, objects);
    }
}

int PlanarShadowEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 16 + 24 * GetPlaneQuantity();
}

void PlanarShadowEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    int planes = 0;
    // A count of none or fewer reads nothing more.
    if (!stream.ReadCountOrNone(planes, PLANE_DISK_SIZE)
        || !stream.ReserveAllocation(
            planes, sizeof(SmartPointer<TriMesh>) + sizeof(SmartPointer<Light>) + sizeof(ColorRGBA)))
    {
        // On either failure the three vectors keep whatever size they had, so they still match
        // each other.
        return;
    }
    mPlanes.assign(planes, nullptr);
    mLights.assign(planes, nullptr);
    mShadowColors.assign(planes, gsCleared);
    for (ColorRGBA& color : mShadowColors)
    {
        // Reads four floats starting at r, so each colour's channels are read in r, g, b, a order.
        stream.ReadFloat4(&color.r);
    }
    // 2n ids: the first n are planes and the last n are lights, matching Save and the two LinkAll
    // calls.
    for (int i = 0; i < 2 * planes; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void PlanarShadowEffect::Link(Stream& stream, LinkRecord& record)
{
    Effect::Link(stream, record);
    // Planes before lights, because Link consumes ids in the order Load queued them.
    LinkAll(stream, record, this, "plane", mPlanes);
    LinkAll(stream, record, this, "light", mLights);
}

bool PlanarShadowEffect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Effect::Register(stream, parent, externalName))
    {
        return false;
    }
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        if (plane)
        {
            stream.Register(plane, this, nullptr);
        }
    }
    for (const SmartPointer<Light>& light : mLights)
    {
        if (light)
        {
            stream.Register(light, this, nullptr);
        }
    }
    return true;
}

void PlanarShadowEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    stream.Write4(static_cast<std::int32_t>(GetPlaneQuantity()));
    for (const ColorRGBA& color : mShadowColors)
    {
        stream.WriteFloat4(&color.r);
    }
    for (const SmartPointer<TriMesh>& plane : mPlanes)
    {
        stream.WriteObjectPointer(plane);
    }
    for (const SmartPointer<Light>& light : mLights)
    {
        stream.WriteObjectPointer(light);
    }
}

int PlanarShadowEffect::GetDiskSize(const StreamVersion& version) const
{
    // 4 bytes for the count, then 16 for a colour and 4 each for the two ids per plane, so 3
    // planes add 76 bytes.
    return Effect::GetDiskSize(version) + 4 + PLANE_DISK_SIZE * GetPlaneQuantity();
}

}
