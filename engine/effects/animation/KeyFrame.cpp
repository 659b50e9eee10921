/*
 * Reads and writes a KeyFrame's time, translation and rotation after SceneObject's part, in one
 * order for both; it keeps no links of its own.
 */
#include "effects/animation/KeyFrame.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(KeyFrame, SceneObject, "Wm3.KeyFrame");
WM3_IMPLEMENT_FACTORY(KeyFrame);

KeyFrame::KeyFrame() = default;

int KeyFrame::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 44;
}

void KeyFrame::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.Read8(mTime);
    stream.ReadFloat3(&mTranslation.x);
    stream.ReadFloat4(&mRotation.w);
}

void KeyFrame::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write8(mTime);
    stream.WriteFloat3(&mTranslation.x);
    stream.WriteFloat4(&mRotation.w);
}

int KeyFrame::GetDiskSize(const StreamVersion& version) const
{
    // 36 = 8 for the double time + 12 for the translation + 16 for the rotation.
    return SceneObject::GetDiskSize(version) + 36;
}

}
