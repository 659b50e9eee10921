/*
 * Implements the drawable leaf whose data sits behind vertex and index interfaces. It keeps a list
 * of alternative lockable effects and picks the first one the renderer supports at bind. It fits
 * its model bound from the active positions and streams its links. Outside linking, only Bind sets
 * the current effect, and Draw hands the geometry to the renderer's lockable path. Load queues
 * four ids, then one per alternative, and Link takes them back in that same order.
 */
#include "scene/geometry/LockableGeometry.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "scene/bounds/SphereBV.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/Renderer.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstring>
#include <vector>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LockableGeometry, Spatial, "Wm3.LockableGeometry");
WM3_IMPLEMENT_REGISTRATION(LockableGeometry);

namespace
{

// The element types of positions that hold x, y and z as their first three floats.
constexpr int POSITION_FLOATS3 = 2;
constexpr int POSITION_FLOATS4 = 3;

}

// The model bound starts as a sphere so that it is never null; the effect list starts empty and
// grows one slot at a time.
LockableGeometry::LockableGeometry(int geometryType)
    : mModelBound(new SphereBV),
      mLockableEffects(0, 1),
      mGeometryType(geometryType)
{
}

LockableGeometry::LockableGeometry(int geometryType, IndexInterface* indexInterface,
    VertexInterface* vertexInterface)
    : LockableGeometry(geometryType)
{
    // The interfaces are set in the body because a delegating constructor can have no other
    // initialisers.
    mIndexInterface = indexInterface;
    mVertexInterface = vertexInterface;
}

LockableGeometry::~LockableGeometry() = default;

void LockableGeometry::AddLockableEffect(LockableEffect* effect)
{
    if (!effect)
    {
        return;
    }
    // An effect without its own vertex interface, or a geometry without one, is accepted; only
    // overlapping declarations are refused.
    const VertexInterface* own = effect->GetVertexInterface();
    const VertexDeclaration* streams = own ? own->GetDeclaration() : nullptr;
    const VertexDeclaration* declaration = mVertexInterface ? mVertexInterface->GetDeclaration() : nullptr;
    if (streams && declaration && !declaration->IsDisjoint(*streams))
    {
        return;
    }
    mLockableEffects.Append(effect);
}

LockableEffect* LockableGeometry::GetLockableEffect() const
{
    return mCurrentLockableEffect;
}

const Array<SmartPointer<LockableEffect>>& LockableGeometry::GetLockableEffects() const
{
    return mLockableEffects;
}

void LockableGeometry::ResetEffects()
{
    if (mVertexInterface)
    {
        // The device copy goes together with the effects, so the next Bind, which also picks a new
        // current effect, has the renderer make the copy again.
        mVertexInterface->ReleaseHardwareBuffer();
    }
    mLockableEffects.RemoveAll();
    mCurrentLockableEffect = nullptr;
}

void LockableGeometry::UpdateModelBound()
{
    Profiler* profiler = GetProfiler();
    profiler->Begin("Geometry::UpdateModelBound");
    // Only the active vertices are read, through a read lock over 0 to quantity; with no interface
    // or no active vertex the default sphere is used.
    const int quantity = mVertexInterface ? mVertexInterface->GetActiveQuantity() : 0;
    VertexAccess* access = quantity > 0
        ? mVertexInterface->GetVertexAccessRange(VertexInterface::READ, 0, 0, 0, quantity)
        : nullptr;
    if (access && (access->mElementType == POSITION_FLOATS3 || access->mElementType == POSITION_FLOATS4))
    {
        std::vector<Vector3f> points(static_cast<std::size_t>(quantity));
        for (int k = 0; k < quantity; ++k)
        {
            float position[3];
            // memcpy takes the first three floats of each element whatever its alignment, so
            // four-float positions lose their fourth.
            std::memcpy(position, access->GetElement(k), sizeof(position));
            points[k] = Vector3f(position[0], position[1], position[2]);
        }
        mModelBound->ComputeFromData(quantity, points.data());
    }
    else
    {
        mModelBound->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
        mModelBound->SetRadius(10.0f);
    }
    // The lock is released whether or not the element type was usable.
    if (access)
    {
        mVertexInterface->ReleaseVertexAccess(access);
    }
    profiler->End("Geometry::UpdateModelBound");
}

void LockableGeometry::UpdateModelNormals()
{
}

void LockableGeometry::UpdateModelState(bool updateNormals)
{
    UpdateModelBound();
    if (updateNormals)
    {
        UpdateModelNormals();
    }
}

void LockableGeometry::Bind(Renderer* renderer, int)
{
    if (!renderer)
    {
        LogError("LockableGeometry::Bind(): pRenderer == NULL");
        return;
    }
    // The loop stops at the first supported alternative and does not run while a current effect
    // exists, so the effect chosen earlier, or linked, stays until ResetEffects.
    for (int i = 0; !mCurrentLockableEffect && i < mLockableEffects.GetQuantity(); ++i)
    {
        if (mLockableEffects[i] && renderer->SupportsLockableEffect(mLockableEffects[i]))
        {
            mCurrentLockableEffect = mLockableEffects[i];
        }
    }
    if (mCurrentLockableEffect)
    {
        mCurrentLockableEffect->Bind(renderer);
    }
    // The renderer binds the geometry even when no alternative was supported.
    renderer->Bind(this);
}

void LockableGeometry::UpdateWorldBound()
{
    // The world bound is recomputed from the model bound on every call, so transformations never
    // pile up on it.
    mModelBound->TransformBy(mWorld, mWorldBound);
}

void LockableGeometry::UpdateState(GlobalStateStack* stacks, LightStack* lights)
{
    mRenderState.Update(stacks, lights);
}

void LockableGeometry::Draw(Renderer* renderer, int)
{
    renderer->DrawLockable(this);
}

Object* LockableGeometry::SearchObjectByName(const String& name)
{
    if (Object* found = Spatial::SearchObjectByName(name))
    {
        return found;
    }
    // The model bound is searched only when Spatial finds nothing, so a match in the Spatial part
    // wins.
    return NameSearch::Find(mModelBound, name);
}

void LockableGeometry::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Spatial::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mModelBound, name, objects);
}

int LockableGeometry::GetMemorySize() const
{
    return Spatial::GetMemorySize() + 112;
}

void LockableGeometry::Load(Stream& stream, LinkRecord& record)
{
    Spatial::Load(stream, record);
    // The four ids come in the order Save writes them: index interface, vertex interface, model
    // bound, current effect.
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
    int quantity = 0;
    // A failed read of the count and its ids, or an allocation the stream's budget refuses, stops
    // here with no slots added.
    if (!record.ReadLinkIds(stream, quantity)
        || !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(SmartPointer<LockableEffect>))))
    {
        return;
    }
    for (int i = 0; i < quantity; ++i)
    {
        // The null slots are placeholders; Link fills one slot per queued id, in order.
        mLockableEffects.Append(nullptr);
    }
}

void LockableGeometry::Link(Stream& stream, LinkRecord& record)
{
    Spatial::Link(stream, record);
    mIndexInterface = DynamicCast<IndexInterface>(stream.FindLinkedObject(record.GetNextLinkId()));
    mVertexInterface = DynamicCast<VertexInterface>(stream.FindLinkedObject(record.GetNextLinkId()));
    if (auto* bound = DynamicCast<BoundingVolume>(stream.FindLinkedObject(record.GetNextLinkId())))
    {
        mModelBound = bound;
    }
    // Unlike the bound, the current effect is overwritten even when its id finds nothing, so it
    // can become null.
    mCurrentLockableEffect = DynamicCast<LockableEffect>(stream.FindLinkedObject(record.GetNextLinkId()));
    for (int i = 0; i < mLockableEffects.GetQuantity(); ++i)
    {
        mLockableEffects[i] = DynamicCast<LockableEffect>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool LockableGeometry::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Spatial::Register(stream, parent, externalName))
    {
        return false;
    }
    // Null parts are skipped; each part that is present is registered with this geometry as its
    // parent.
    Object* const parts[4] = {mIndexInterface, mVertexInterface, mModelBound, mCurrentLockableEffect};
    for (Object* part : parts)
    {
        if (part)
        {
            stream.Register(part, this, nullptr);
        }
    }
    for (int i = 0; i < mLockableEffects.GetQuantity(); ++i)
    {
        if (mLockableEffects[i])
        {
            stream.Register(mLockableEffects[i], this, nullptr);
        }
    }
    return true;
}

void LockableGeometry::Save(Stream& stream) const
{
    Spatial::Save(stream);
    stream.WriteObjectPointer(mIndexInterface);
    stream.WriteObjectPointer(mVertexInterface);
    stream.WriteObjectPointer(mModelBound);
    stream.WriteObjectPointer(mCurrentLockableEffect);
    stream.Write4(static_cast<std::int32_t>(mLockableEffects.GetQuantity()));
    for (int i = 0; i < mLockableEffects.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mLockableEffects[i]);
    }
}

int LockableGeometry::GetDiskSize(const StreamVersion& version) const
{
    // The 20 bytes are the four ids and the int32 count, and each alternative adds a 4-byte id;
    // example: three alternatives give Spatial's + 32.
    return Spatial::GetDiskSize(version) + 20 + 4 * mLockableEffects.GetQuantity();
}

}
