/*
 * Rebuilds the driven geometry's vertices on each update. Update copies base target 0 into them,
 * then adds each further target's offsets scaled by a weight interpolated between the two keys
 * around the control time. It then marks the vertex array changed and updates the geometry's model
 * state. The key count is the smaller of the times and the key-weight counts. Load reads three
 * counts and records every id; Link resolves targets, then times, then key weights; Save writes
 * them in that same order.
 */
#include "effects/morph/MorphController.h"

#include "effects/animation/KeyframeController.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(MorphController, Controller, "Wm3.MorphController");
WM3_IMPLEMENT_FACTORY(MorphController);

MorphController::MorphController() = default;

MorphController::~MorphController() = default;

int MorphController::GetKeyQuantity() const
{
    // Without times there are no keys, whatever mKeyWeights holds.
    return mTimes ? std::min(mTimes->GetQuantity(), mKeyWeights.GetQuantity()) : 0;
}

bool MorphController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    Geometry* geometry = DynamicCast<Geometry>(GetObject());
    // Target 0 is required as the base; further targets may be null and are skipped.
    if (!geometry || !geometry->mVertices || mTargets.GetQuantity() == 0 || !mTargets[0])
    {
        return false;
    }
    const SmartPointer<Vector3fArray> vertices = geometry->mVertices;
    const Vector3fArray& base = *mTargets[0];
    // Example: mVertexQuantity 100, 80 vertices and a 120-entry base give 80 vertices written. A
    // negative count gives 0.
    const int quantity = std::max(0, std::min({mVertexQuantity, vertices->GetQuantity(), base.GetQuantity()}));
    Vector3f* shape = vertices->GetData();
    // The base may be the vertex array itself.
    if (shape != base.GetData())
    {
        // Restoring the base first keeps offsets from adding up across updates.
        std::copy_n(base.GetData(), quantity, shape);
    }

    const float t = static_cast<float>(GetControlTime(applicationTime));
    float f = 0.0f;
    int i0 = 0;
    int i1 = 0;
    // mLastKeyIndex is passed along with the times. When no key pair is reported, the vertices
    // keep the base shape.
    if (KeyframeController::GetKeyInfo(t, GetKeyQuantity(), mTimes ? mTimes->GetData() : nullptr, mLastKeyIndex, f,
            i0, i1))
    {
        const FloatArray* weights0 = mKeyWeights[i0];
        const FloatArray* weights1 = mKeyWeights[i1];
        for (int j = 1; j < mTargets.GetQuantity(); ++j)
        {
            const Vector3fArray* target = mTargets[j];
            if (!target)
            {
                continue;
            }
            // This uses weight slot j - 1 because target 0 is the base; a missing or too-short
            // weight array counts as 0.
            const float w0 = weights0 && j - 1 < weights0->GetQuantity() ? weights0->GetData()[j - 1] : 0.0f;
            const float w1 = weights1 && j - 1 < weights1->GetQuantity() ? weights1->GetData()[j - 1] : 0.0f;
            // Example: f 0.25, w0 0.2 and w1 1.0 give 0.75 x 0.2 + 0.25 x 1.0 = 0.4.
            const float weight = (1.0f - f) * w0 + f * w1;
            const Vector3f* offsets = target->GetData();
            // A target shorter than quantity offsets only its own vertices.
            const int count = std::min(quantity, target->GetQuantity());
            for (int v = 0; v < count; ++v)
            {
                shape[v] += weight * offsets[v];
            }
        }
    }
    // The array is marked even when no key pair applied, since the base copy may have changed the
    // vertices.
    vertices->MarkChanged();
    geometry->UpdateModelState(true);
    return true;
}

Object* MorphController::SearchObjectByName(const String& name)
{
    if (Object* found = Controller::SearchObjectByName(name))
    {
        return found;
    }
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        if (Object* found = NameSearch::Find(mTargets[i], name))
        {
            return found;
        }
    }
    if (Object* found = NameSearch::Find(mTimes, name))
    {
        return found;
    }
    for (int k = 0; k < mKeyWeights.GetQuantity(); ++k)
    {
        if (Object* found = NameSearch::Find(mKeyWeights[k], name))
        {
            return found;
        }
    }
    return nullptr;
}

void MorphController::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Controller::SearchAllObjectsByName(name, objects);
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        NameSearch::FindAll(mTargets[i], name, objects);
    }
    NameSearch::FindAll(mTimes, name, objects);
    for (int k = 0; k < mKeyWeights.GetQuantity(); ++k)
    {
        NameSearch::FindAll(mKeyWeights[k], name, objects);
    }
}

int MorphController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 32 + 4 * (mTargets.GetQuantity() + mKeyWeights.GetQuantity());
}

void MorphController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::int32_t vertices = 0;
    std::int32_t targets = 0;
    std::int32_t keys = 0;
    stream.Read4(vertices);
    stream.Read4(targets);
    stream.Read4(keys);
    mVertexQuantity = vertices;
    // Each of the targets + keys + 1 ids takes 4 bytes, the extra 1 being the times id. For
    // example, 3 targets and 2 keys need 24 bytes left.
    if (targets < 0 || keys < 0 || static_cast<std::int64_t>(targets) + keys + 1 > stream.GetRemaining() / 4)
    {
        stream.Fail("MorphController::Load: %d targets and %d keys do not fit the data", targets, keys);
        return;
    }
    // Room for both lists is reserved before any id is recorded.
    if (!stream.ReserveAllocation(static_cast<std::int64_t>(targets) + keys, sizeof(SmartPointer<FloatArray>)))
    {
        return;
    }
    for (int i = 0; i < targets + keys + 1; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
    mTargets.RemoveAll();
    // Both lists get null entries, which Link fills in the recorded order.
    mTargets.SetQuantity(targets);
    mKeyWeights.RemoveAll();
    mKeyWeights.SetQuantity(keys);
}

void MorphController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        mTargets[i] = DynamicCast<Vector3fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
    // The times id sits between the target ids and the key-weight ids, as Save writes them.
    mTimes = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    for (int k = 0; k < mKeyWeights.GetQuantity(); ++k)
    {
        mKeyWeights[k] = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool MorphController::Register(Stream& stream, Object* parent, const String* externalName)
{
    // Children are registered only when the base registers this controller.
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        if (mTargets[i])
        {
            stream.Register(mTargets[i], this, nullptr);
        }
    }
    if (mTimes)
    {
        stream.Register(mTimes, this, nullptr);
    }
    for (int k = 0; k < mKeyWeights.GetQuantity(); ++k)
    {
        if (mKeyWeights[k])
        {
            stream.Register(mKeyWeights[k], this, nullptr);
        }
    }
    return true;
}

void MorphController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mVertexQuantity));
    stream.Write4(static_cast<std::int32_t>(mTargets.GetQuantity()));
    stream.Write4(static_cast<std::int32_t>(mKeyWeights.GetQuantity()));
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mTargets[i]);
    }
    stream.WriteObjectPointer(mTimes);
    for (int k = 0; k < mKeyWeights.GetQuantity(); ++k)
    {
        stream.WriteObjectPointer(mKeyWeights[k]);
    }
}

int MorphController::GetDiskSize(const StreamVersion& version) const
{
    // 16 = three 4-byte counts plus the times id; each target and each key adds a 4-byte id.
    return Controller::GetDiskSize(version) + 16 + 4 * (mTargets.GetQuantity() + mKeyWeights.GetQuantity());
}

}
