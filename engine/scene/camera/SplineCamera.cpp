/*
 * Sizes and streams a spline camera's record. Load reads the loop flag and the two speeds, then
 * queues three ids. Link resolves them as position curve, target curve and third curve, the same
 * order in which Save writes the pointers. Register then registers each curve that is set.
 */
#include "scene/camera/SplineCamera.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SplineCamera, SceneObject, "Wm3.SplineCamera");
WM3_IMPLEMENT_FACTORY(SplineCamera);

int SplineCamera::GetMemorySize() const
{
    int size = SceneObject::GetMemorySize() + 24;
    const Object* const curves[3] = {mThirdCurve, mPositionCurve, mTargetCurve};
    for (const Object* curve : curves)
    {
        size += curve ? curve->GetMemorySize() : 0;
    }
    return size;
}

void SplineCamera::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.ReadBool(mLoop);
    stream.Read4(mPositionSpeed);
    stream.Read4(mTargetSpeed);
    for (int i = 0; i < 3; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void SplineCamera::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    mPositionCurve = DynamicCast<SegmentedCurvef>(stream.FindLinkedObject(record.GetNextLinkId()));
    mTargetCurve = DynamicCast<SegmentedCurvef>(stream.FindLinkedObject(record.GetNextLinkId()));
    // The third curve is not cast, so it keeps whatever object is linked.
    mThirdCurve = stream.FindLinkedObject(record.GetNextLinkId());
}

bool SplineCamera::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    bool registered = true;
    Object* const curves[3] = {mPositionCurve, mTargetCurve, mThirdCurve};
    for (Object* curve : curves)
    {
        // A failure does not stop the loop, so the remaining curves are still registered.
        if (curve && !stream.Register(curve, this, nullptr))
        {
            registered = false;
        }
    }
    return registered;
}

void SplineCamera::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteBool(mLoop);
    stream.Write4(mPositionSpeed);
    stream.Write4(mTargetSpeed);
    stream.WriteObjectPointer(mPositionCurve);
    stream.WriteObjectPointer(mTargetCurve);
    stream.WriteObjectPointer(mThirdCurve);
}

int SplineCamera::GetDiskSize(const StreamVersion& version) const
{
    // 21 bytes: a one-byte flag, two four-byte floats and three four-byte ids, so 1 + 8 + 12.
    return SceneObject::GetDiskSize(version) + 21;
}

}
