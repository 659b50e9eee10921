/*
 * Maps application time to controller time, gates updates on the active flag and the last accepted
 * time, and streams the settings and the driven object. Load queues the object's id after
 * SceneObject's ids, so Link must consume them in that same order.
 */
#include "foundation/resource/Controller.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <cfloat>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Controller, SceneObject, "Wm3.Controller");
WM3_IMPLEMENT_REGISTRATION(Controller);

Controller::Controller() = default;

bool Controller::Update(double applicationTime)
{
    if (!mActive)
    {
        return false;
    }
    // The last time starts at 0.0, so an active controller's first Update(0.0) answers false.
    if (applicationTime == -DBL_MAX || applicationTime != mLastUpdateTime)
    {
        mLastUpdateTime = applicationTime;
        return true;
    }
    return false;
}

bool Controller::UpdateForViewer(Camera*)
{
    return mActive;
}

bool Controller::PrepareForDraw(Camera*)
{
    return mActive;
}

void Controller::SetObject(SceneObject* object)
{
    mControlledObject = object;
}

double Controller::GetControlTime(double applicationTime) const
{
    const double time = mFrequency * applicationTime + mPhase;
    if (mRepeatType == RT_CLAMP)
    {
        return time < mMinTime ? mMinTime : (time > mMaxTime ? mMaxTime : time);
    }
    const double range = mMaxTime - mMinTime;
    // The negated test also catches an inverted range and NaN bounds.
    if (!(range > 0.0))
    {
        return mMinTime;
    }
    // Example with MinTime 0 and MaxTime 2: time 5.5 gives periods 2.75, whole 2 and fraction
    // 0.75, so Wrap and Cycle both return 1.5; time 7.5 has whole 3, so Cycle runs back to 2 - 1.5
    // = 0.5.
    const double periods = (time - mMinTime) / range;
    // Floor rather than truncation keeps negative times in range: -0.5 gives whole -1 and fraction
    // 0.75.
    const double whole = std::floor(periods);
    const double fraction = periods - whole;
    if (mRepeatType == RT_WRAP)
    {
        return mMinTime + fraction * range;
    }
    // Every second period runs backwards.
    return std::fmod(whole, 2.0) != 0.0 ? mMaxTime - fraction * range : mMinTime + fraction * range;
}

int Controller::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 52;
}

void Controller::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::int32_t repeatType = 0;
    std::uint32_t controlled = 0;
    stream.Read4(repeatType);
    stream.Read8(mMinTime);
    stream.Read8(mMaxTime);
    stream.Read8(mPhase);
    stream.Read8(mFrequency);
    stream.ReadBool(mActive);
    stream.Read4(controlled);
    mRepeatType = repeatType;
    record.AddLinkId(controlled);
}

void Controller::Link(Stream& stream, LinkRecord& record)
{
    // The base consumes its controller ids first, in the order Load queued them.
    SceneObject::Link(stream, record);
    mControlledObject = DynamicCast<SceneObject>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool Controller::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mControlledObject)
    {
        stream.Register(mControlledObject, this, externalName);
    }
    return true;
}

void Controller::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mRepeatType));
    stream.Write8(mMinTime);
    stream.Write8(mMaxTime);
    stream.Write8(mPhase);
    stream.Write8(mFrequency);
    stream.WriteBool(mActive);
    stream.WriteObjectPointer(mControlledObject);
}

int Controller::GetDiskSize(const StreamVersion& version) const
{
    // 41 bytes: 4 for the repeat type, 32 for the four doubles, 1 for the flag and 4 for the
    // object id.
    return SceneObject::GetDiskSize(version) + 41;
}

}
