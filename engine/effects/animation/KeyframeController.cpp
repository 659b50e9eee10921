/*
 * Drives a Spatial's local transformation from keyed arrays. For each distinct time array, Update
 * finds the bracketing keys through GetKeyInfo, starting from that array's cached index, then
 * blends translations and scales linearly and rotations by Slerp into a matrix. When time arrays
 * are the same object, one search serves all the data that share it, using the cached index of the
 * first of them in translation, rotation, scale order. Load queues six ids and Link resolves them
 * in that order, so Load, Link and Save must list the arrays alike.
 */
#include "effects/animation/KeyframeController.h"

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Quaternionf.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/QuaternionfArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/Spatial.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(KeyframeController, Controller, "Wm3.KeyframeController");
WM3_IMPLEMENT_FACTORY(KeyframeController);

KeyframeController::KeyframeController() = default;

KeyframeController::~KeyframeController() = default;

bool KeyframeController::GetKeyInfo(float t, int quantity, const float* times, int& last, float& f, int& i0, int& i1)
{
    if (quantity <= 0)
    {
        return false;
    }
    // This also handles a single key: any t lands here or on the next check, and both give key 0.
    if (t <= times[0])
    {
        f = 0.0f;
        last = i0 = i1 = 0;
        return true;
    }
    // A t that is not a number fails every comparison here and below, and ends in the last branch
    // with key last and f 0.
    if (t >= times[quantity - 1])
    {
        f = 0.0f;
        last = i0 = i1 = quantity - 1;
        return true;
    }
    // A cached index outside 0..quantity-1 is clamped before it is read.
    last = std::clamp(last, 0, quantity - 1);
    if (t > times[last])
    {
        // Sorted times stop the search inside the keys; the bound holds it there for
        // times that are not.
        int next = last + 1;
        // Times 0, 1, 2, 3, last 0, t 1.5: key 1 is not above t, so last becomes 1; key 2 is above
        // it, so i0 = 1, i1 = 2 and f = 0.5.
        while (next < quantity - 1 && !(t < times[next]))
        {
            last = next++;
        }
        i0 = last;
        i1 = next;
    }
    else if (t < times[last])
    {
        int previous = last - 1;
        // Key 0 is already known to lie below t, so the search stops at index 1. Times 0, 1, 2, 3,
        // last 2, t 0.5: last moves to 1 and previous reaches 0, giving i0 = 0, i1 = 1 and f =
        // 0.5.
        while (previous > 0 && !(t > times[previous]))
        {
            last = previous--;
        }
        i0 = previous;
        i1 = last;
    }
    else
    {
        f = 0.0f;
        i0 = i1 = last;
        return true;
    }
    f = (t - times[i0]) / (times[i1] - times[i0]);
    return true;
}

template <class A>
int KeyframeController::HeldKeys(const A* data)
{
    // INT_MAX lets std::min ignore an array that is absent.
    return data ? data->GetQuantity() : INT_MAX;
}

bool KeyframeController::FindKeys(float t, const FloatArray* times, int& last, KeyInfo& info, int dataQuantity0,
    int dataQuantity1) const
{
    if (!times)
    {
        return false;
    }
    // With 5 times and 3 translations, keys 3 and 4 are never reached; a data array with 0 entries
    // makes the search fail with nothing written.
    const int quantity = std::min({times->GetQuantity(), dataQuantity0, dataQuantity1});
    return GetKeyInfo(t, quantity, times->GetData(), last, info.mF, info.mI0, info.mI1);
}

Vector3f KeyframeController::GetTranslate(const KeyInfo& info) const
{
    // Callers check the data pointer first, and the indices stay inside it because the search was
    // bounded by its quantity.
    const Vector3f* data = mTranslationData->GetData();
    return data[info.mI0] + info.mF * (data[info.mI1] - data[info.mI0]);
}

Matrix3f KeyframeController::GetRotate(const KeyInfo& info) const
{
    const Quaternionf* data = mRotationData->GetData();
    return Quaternionf::Slerp(info.mF, data[info.mI0], data[info.mI1]).ToRotationMatrix();
}

float KeyframeController::GetScale(const KeyInfo& info) const
{
    const float* data = mScaleData->GetData();
    return data[info.mI0] + info.mF * (data[info.mI1] - data[info.mI0]);
}

Vector3f KeyframeController::GetScaleVector(const KeyInfo& info) const
{
    const Vector3f* data = mScaleVectorData->GetData();
    return data[info.mI0] + info.mF * (data[info.mI1] - data[info.mI0]);
}

void KeyframeController::SetScale(Transformation& local, const KeyInfo& info) const
{
    if (mScaleData)
    {
        local.SetUniformScale(GetScale(info));
    }
    else if (mScaleVectorData)
    {
        local.SetScale(GetScaleVector(info));
    }
}

int KeyframeController::ScaleKeys() const
{
    // Follows SetScale's choice: the uniform array's count when it exists, otherwise the per-axis
    // array's, otherwise no limit.
    return mScaleData ? mScaleData->GetQuantity() : HeldKeys(mScaleVectorData.Get());
}

bool KeyframeController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    Spatial* spatial = DynamicCast<Spatial>(GetObject());
    if (!spatial)
    {
        return false;
    }
    // The time arrays hold floats, so the search runs in float.
    const float t = static_cast<float>(GetControlTime(applicationTime));
    Transformation& local = spatial->mLocal;
    const int translationKeys = HeldKeys(mTranslationData.Get());
    const int rotationKeys = HeldKeys(mRotationData.Get());
    KeyInfo info;

    if (mTranslationTimes == mRotationTimes)
    {
        // When all three share one array, a single search with the translation index sets each
        // present value.
        const bool scaleShares = mScaleTimes == mTranslationTimes;
        // Both data counts bound the shared search; the scale count bounds it only when scale
        // shares it too.
        if (FindKeys(t, mTranslationTimes, mLastTranslationIndex, info, std::min(translationKeys, rotationKeys),
                scaleShares ? ScaleKeys() : INT_MAX))
        {
            if (mTranslationData)
            {
                local.SetTranslate(GetTranslate(info));
            }
            if (mRotationData)
            {
                local.SetRotate(GetRotate(info));
            }
            if (scaleShares)
            {
                SetScale(local, info);
            }
        }
        // A separate, non-null scale time array falls through to its own search at the end.
        if (scaleShares || !mScaleTimes)
        {
            return true;
        }
    }
    else if (mTranslationTimes == mScaleTimes)
    {
        // Translation and scale share one search on the translation index; rotation searches its
        // own array with its own index.
        if (FindKeys(t, mTranslationTimes, mLastTranslationIndex, info, translationKeys, ScaleKeys()))
        {
            if (mTranslationData)
            {
                local.SetTranslate(GetTranslate(info));
            }
            SetScale(local, info);
        }
        // Without rotation data the rotation search is skipped; FindKeys alone rejects a null time
        // array.
        if (mRotationData && FindKeys(t, mRotationTimes, mLastRotationIndex, info, rotationKeys, INT_MAX))
        {
            local.SetRotate(GetRotate(info));
        }
        return true;
    }
    else if (mRotationTimes == mScaleTimes)
    {
        // Rotation and scale share a search on the rotation index, so mLastScaleIndex is not used
        // in this case.
        if (FindKeys(t, mRotationTimes, mLastRotationIndex, info, rotationKeys, ScaleKeys()))
        {
            if (mRotationData)
            {
                local.SetRotate(GetRotate(info));
            }
            SetScale(local, info);
        }
        if (mTranslationData && FindKeys(t, mTranslationTimes, mLastTranslationIndex, info, translationKeys, INT_MAX))
        {
            local.SetTranslate(GetTranslate(info));
        }
        return true;
    }
    else
    {
        // No sharing: each present array is searched with its own cached index.
        if (mTranslationData && FindKeys(t, mTranslationTimes, mLastTranslationIndex, info, translationKeys, INT_MAX))
        {
            local.SetTranslate(GetTranslate(info));
        }
        if (mRotationData && FindKeys(t, mRotationTimes, mLastRotationIndex, info, rotationKeys, INT_MAX))
        {
            local.SetRotate(GetRotate(info));
        }
        if (!mScaleTimes)
        {
            return true;
        }
    }

    // Keys that are not found leave the transformation as it was, yet Update still reports true;
    // only the Controller's update or a missing Spatial gives false.
    if (FindKeys(t, mScaleTimes, mLastScaleIndex, info, ScaleKeys(), INT_MAX))
    {
        SetScale(local, info);
    }
    return true;
}

Object* KeyframeController::SearchObjectByName(const String& name)
{
    if (Object* found = Controller::SearchObjectByName(name))
    {
        return found;
    }
    Object* const arrays[] = {mTranslationTimes, mTranslationData, mRotationTimes, mRotationData, mScaleTimes,
        mScaleData, mScaleVectorData};
    for (Object* array : arrays)
    {
        if (Object* found = NameSearch::Find(array, name))
        {
            return found;
        }
    }
    return nullptr;
}

void KeyframeController::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Controller::SearchAllObjectsByName(name, objects);
    Object* const arrays[] = {mTranslationTimes, mTranslationData, mRotationTimes, mRotationData, mScaleTimes,
        mScaleData, mScaleVectorData};
    for (Object* array : arrays)
    {
        NameSearch::FindAll(array, name, objects);
    }
}

int KeyframeController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 40;
}

void KeyframeController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    // Six ids in field order, without the per-axis scales; Link must take them back in this order.
    for (int i = 0; i < 6; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void KeyframeController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    mTranslationTimes = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mTranslationData = DynamicCast<Vector3fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mRotationTimes = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mRotationData = DynamicCast<QuaternionfArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mScaleTimes = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mScaleData = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mScaleVectorData = nullptr;
}

bool KeyframeController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    Object* const arrays[] = {mTranslationTimes, mTranslationData, mRotationTimes, mRotationData, mScaleTimes,
        mScaleData};
    for (Object* array : arrays)
    {
        if (array)
        {
            stream.Register(array, this, nullptr);
        }
    }
    return true;
}

void KeyframeController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteObjectPointer(mTranslationTimes);
    stream.WriteObjectPointer(mTranslationData);
    stream.WriteObjectPointer(mRotationTimes);
    stream.WriteObjectPointer(mRotationData);
    stream.WriteObjectPointer(mScaleTimes);
    stream.WriteObjectPointer(mScaleData);
}

int KeyframeController::GetDiskSize(const StreamVersion& version) const
{
    // 24 is six 4-byte ids.
    return Controller::GetDiskSize(version) + 24;
}

}
