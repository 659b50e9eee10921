/*
 * Swaps the index array of a Geometry among loaded frames on a clock of its own. Load reads the
 * header and queues one link id per frame; Link then resolves those ids to IntArray objects in the
 * same order. Register hands the non-null frames to the stream, and Save writes them as object
 * pointers. Update starts the clock at the first update when the start time is 0. It picks a frame
 * from the local time's share of the duration and, with a blend period, sets the blend factor of
 * the vertex shader.
 */
#include "effects/morph/VertexAnimationController.h"

#include "effects/shaders/VertexBlendingShader.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "scene/geometry/Geometry.h"
#include "scene/renderer/ShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexAnimationController, Controller, "Wm3.VertexAnimationController");
WM3_IMPLEMENT_FACTORY(VertexAnimationController);

VertexAnimationController::VertexAnimationController() = default;

VertexAnimationController::~VertexAnimationController() = default;

bool VertexAnimationController::Update(double applicationTime)
{
    // The Controller's refusal, no frames, or an empty frame list all give false before the object
    // is looked at.
    if (!Controller::Update(applicationTime) || !mHasFrames || mFrames.GetQuantity() == 0)
    {
        return false;
    }
    Geometry* geometry = DynamicCast<Geometry>(GetObject());
    if (!geometry || !(mDuration > 0.0f) || !std::isfinite(mDuration))
    {
        return false;
    }
    // When the start time is still 0, a non-negative time never takes this branch.
    if (applicationTime < mStartTime)
    {
        return true;
    }
    // 0 marks "not started", so the first update fixes the start.
    if (mStartTime == 0.0)
    {
        mStartTime = applicationTime;
    }
    mStarted = true;

    // Start 10, time 12, speed 1.5 and offset 0.5 give a local time of 2 × 1.5 + 0.5 = 3.5.
    double localTime = (applicationTime - mStartTime) * mSpeed + mOffset;
    if (!std::isfinite(localTime))
    {
        return false;
    }
    // A time exactly at the duration stays, and shows the last frame.
    if (localTime > mDuration)
    {
        // Duration 2 wraps 3.5 to 1.5. A negative local time is not wrapped and later falls to
        // frame 0.
        localTime = std::fmod(localTime, static_cast<double>(mDuration));
    }
    // Local 1.5 with duration 2 and 4 frames gives floor(0.75 × 4) = 3.
    const double position = std::floor(localTime / mDuration * mFrameQuantity);
    const int last = mFrames.GetQuantity() - 1;
    // The index is clamped to the loaded frames, so a local time equal to the duration, or a frame
    // count larger than the list, shows the last frame.
    const int frame = position < 0.0 ? 0 : (position >= last ? last : static_cast<int>(position));
    // A frame that Link could not resolve is null and is assigned as is.
    geometry->mIndices = mFrames[frame];
    SetBlendFactor(*geometry, localTime);
    return true;
}

void VertexAnimationController::SetBlendFactor(Geometry& geometry, double localTime) const
{
    if (!(mBlendPeriod > 0.0f))
    {
        return;
    }
    const ShaderEffect* effect = DynamicCast<ShaderEffect>(geometry.GetCurrentEffect());
    VertexBlendingShader* shader = effect ? DynamicCast<VertexBlendingShader>(effect->mVertexShader.Get()) : nullptr;
    if (shader)
    {
        const double period = mBlendPeriod;
        // Local 3.5 with period 1 gives 0.5, so the factor is 0.5; a time under the period is used
        // unwrapped.
        const double within = localTime >= period ? std::fmod(localTime, period) : localTime;
        shader->SetBlendFactor(static_cast<float>(within / period));
    }
}

int VertexAnimationController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 56;
}

void VertexAnimationController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::int32_t frames = 0;
    stream.Read4(frames);
    stream.Read4(mDuration);
    stream.ReadBool(mHasFrames);
    // The frame count is kept even without frames, so Save writes it back.
    mFrameQuantity = frames;
    if (!mHasFrames)
    {
        return;
    }
    // Each frame id takes 4 bytes, so a count above the remaining bytes over 4, or a negative one,
    // cannot be read.
    if (frames < 0 || frames > stream.GetRemaining() / 4)
    {
        stream.Fail("VertexAnimationController::Load: %d frames do not fit the data", frames);
        return;
    }
    if (!stream.ReserveAllocation(frames, sizeof(SmartPointer<IntArray>)))
    {
        return;
    }
    // The list is emptied and resized here, and Link fills each slot.
    mFrames.RemoveAll();
    mFrames.SetQuantity(frames);
    for (int i = 0; i < frames; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        // Ids are queued in frame order, and Link takes them back with GetNextLinkId in the same
        // order.
        record.AddLinkId(id);
    }
}

void VertexAnimationController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    if (!mHasFrames)
    {
        return;
    }
    for (int i = 0; i < mFrames.GetQuantity(); ++i)
    {
        mFrames[i] = DynamicCast<IntArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool VertexAnimationController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mHasFrames)
    {
        for (int i = 0; i < mFrames.GetQuantity(); ++i)
        {
            // Null frames are skipped, so only resolved arrays are registered.
            if (mFrames[i])
            {
                stream.Register(mFrames[i], this, nullptr);
            }
        }
    }
    return true;
}

void VertexAnimationController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mFrameQuantity));
    stream.Write4(mDuration);
    stream.WriteBool(mHasFrames);
    if (mHasFrames)
    {
        // Exactly the header's frame count of pointers is written, with nulls past the list, so
        // Load reads as many ids as the header says.
        for (int i = 0; i < mFrameQuantity; ++i)
        {
            stream.WriteObjectPointer(i < mFrames.GetQuantity() ? mFrames[i].Get() : nullptr);
        }
    }
}

int VertexAnimationController::GetDiskSize(const StreamVersion& version) const
{
    // 9 is the int32 count and the float duration (4 bytes each) plus 1 for the flag.
    return Controller::GetDiskSize(version) + 9 + (mHasFrames ? 4 * std::max(0, mFrameQuantity) : 0);
}

}
