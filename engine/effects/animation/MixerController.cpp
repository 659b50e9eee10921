/*
 * Holds one bone's blended translation and rotation, which a mixer sets, and copies them into the
 * driven Spatial's local transformation whenever the Controller base accepts an update.
 */
#include "effects/animation/MixerController.h"

#include "effects/animation/Bone.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(MixerController, Controller, "Wm3.MixerController");
WM3_IMPLEMENT_FACTORY(MixerController);

MixerController::MixerController() = default;

bool MixerController::Update(double applicationTime)
{
    // A time the Controller refuses leaves the Spatial untouched.
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    Spatial* spatial = DynamicCast<Spatial>(GetObject());
    if (!spatial)
    {
        return false;
    }
    spatial->mLocal.SetTranslate(mTranslation);
    spatial->mLocal.SetRotate(mRotation);
    // Only a Bone gets the animated flag; other Spatials receive just the transformation.
    if (Bone* bone = DynamicCast<Bone>(spatial))
    {
        bone->mAnimated = true;
    }
    return true;
}

int MixerController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 64;
}

void MixerController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    stream.ReadFloat3(&mTranslation.x);
    float entries[9] = {};
    // Nine floats, row by row, in the same order Save writes from the matrix data.
    stream.Read4Array(9, entries);
    mRotation = Matrix3f(entries[0], entries[1], entries[2], entries[3], entries[4], entries[5], entries[6],
        entries[7], entries[8]);
}

void MixerController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteFloat3(&mTranslation.x);
    stream.Write4Array(9, mRotation.GetData());
}

int MixerController::GetDiskSize(const StreamVersion& version) const
{
    // 48 bytes: three translation floats and nine rotation floats, four bytes each.
    return Controller::GetDiskSize(version) + 48;
}

}
