/*
 * Sets up a replay camera's default state, reads its position and look direction from the
 * placement matrix, and streams its record. Load reads the fields in record order and queues the
 * two curve ids; Link resolves them in that same order, progress curve first; Register then
 * registers each resolved curve; Save writes the same fields in the same order, with object
 * pointers where Load reads ids. Load, Link and Save must keep one order, or a record is read into
 * the wrong fields.
 */
#include "scene/camera/ReplayCamera.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ReplayCamera, SceneObject, "Wm3.ReplayCamera");
WM3_IMPLEMENT_FACTORY(ReplayCamera);

// Only the diagonal of the placement is set to 1. The activation box starts at the origin, with
// the world axes and all three extents 0.
ReplayCamera::ReplayCamera()
{
    for (int i = 0; i < 4; ++i)
    {
        mPlacement(i, i) = 1.0f;
    }
    mActivationBox.center = Vector3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        mActivationBox.axis[i] = Vector3f(0.0f, 0.0f, 0.0f);
        mActivationBox.axis[i][i] = 1.0f;
        mActivationBox.extent[i] = 0.0f;
    }
}

Vector3f ReplayCamera::GetStartPosition() const
{
    // Rows 0 to 2 of column 3. The fourth row plays no part.
    return Vector3f(mPlacement(0, 3), mPlacement(1, 3), mPlacement(2, 3));
}

Vector3f ReplayCamera::GetLookVector() const
{
    return Vector3f(mPlacement(0, 2), mPlacement(1, 2), mPlacement(2, 2));
}

int ReplayCamera::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 180 + (mProgressCurve ? mProgressCurve->GetMemorySize() : 0) +
        (mRailCurve ? mRailCurve->GetMemorySize() : 0);
}

// Reads the fields in the order Save writes them, after the SceneObject part.
void ReplayCamera::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    StreamReadMatrix4f(stream, mPlacement);
    stream.ReadFloat3(&mActivationBox.center.x);
    for (int i = 0; i < 3; ++i)
    {
        stream.ReadFloat3(&mActivationBox.axis[i].x);
        stream.Read4(mActivationBox.extent[i]);
    }
    // The pointer table fixes the order of the nine floats; it must match the value table in Save.
    float* const values[9] = {&mInitialRailSpeed, &mMaxAcceleration, &mMaxDeceleration, &mInitialFieldOfView,
        &mBaseFieldOfView, &mZoomFactor, &mLookAtSpeed, &mFieldOfViewRate, &mRoll};
    for (float* value : values)
    {
        stream.Read4(*value);
    }
    stream.Read4(mPriority);
    stream.Read4(mLookMode);
    stream.Read4(mStoredValue);
    // The ids are only queued here. Link takes them back with GetNextLinkId in the same order: the
    // progress curve, then the rail curve.
    for (int i = 0; i < 2; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void ReplayCamera::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    // The linked object is cast to SegmentedCurvef. Register and the controller treat a null curve
    // as absent.
    mProgressCurve = DynamicCast<SegmentedCurvef>(stream.FindLinkedObject(record.GetNextLinkId()));
    mRailCurve = DynamicCast<SegmentedCurvef>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool ReplayCamera::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    bool registered = true;
    // A curve that fails to register does not stop the loop, so the other curve is still
    // registered.
    Object* const curves[2] = {mProgressCurve, mRailCurve};
    for (Object* curve : curves)
    {
        if (curve && !stream.Register(curve, this, nullptr))
        {
            registered = false;
        }
    }
    return registered;
}

void ReplayCamera::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    StreamWriteMatrix4f(stream, mPlacement);
    stream.WriteFloat3(&mActivationBox.center.x);
    for (int i = 0; i < 3; ++i)
    {
        stream.WriteFloat3(&mActivationBox.axis[i].x);
        stream.Write4(mActivationBox.extent[i]);
    }
    const float values[9] = {mInitialRailSpeed, mMaxAcceleration, mMaxDeceleration, mInitialFieldOfView,
        mBaseFieldOfView, mZoomFactor, mLookAtSpeed, mFieldOfViewRate, mRoll};
    for (float value : values)
    {
        stream.Write4(value);
    }
    // The int fields are written as int32, matching the four-byte Read4 in Load.
    stream.Write4(static_cast<std::int32_t>(mPriority));
    stream.Write4(static_cast<std::int32_t>(mLookMode));
    stream.Write4(static_cast<std::int32_t>(mStoredValue));
    // Object pointers stand where Load reads the two ids.
    stream.WriteObjectPointer(mProgressCurve);
    stream.WriteObjectPointer(mRailCurve);
}

int ReplayCamera::GetDiskSize(const StreamVersion& version) const
{
    // 180 is 45 four-byte values: 16 placement floats, 3 for the centre, 3 × (3 + 1) for the axes
    // and extents, 9 floats, 3 ints and 2 ids, so 16 + 3 + 12 + 9 + 3 + 2 = 45.
    return SceneObject::GetDiskSize(version) + 180;
}

}
