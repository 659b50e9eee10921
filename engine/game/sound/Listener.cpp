/*
 * Moves a listener's two switches, three factors and 3-D pose through the object stream after the
 * Object part. Load and Save use the same field order. No link ids are queued.
 */
#include "game/sound/Listener.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Listener, Object, "Sound.Listener");
WM3_IMPLEMENT_FACTORY(Listener);

Listener::Listener() = default;

int Listener::GetMemorySize() const
{
    return Object::GetMemorySize() + 104;
}

void Listener::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    stream.ReadBool(mFirstSwitch);
    stream.ReadBool(mSecondSwitch);
    stream.Read4Array(3, mFactors);
    stream.ReadFloat3(&mPosition.x);
    stream.Read4Array(9, &mOrientation(0, 0));
    stream.ReadFloat3(&mVelocity.x);
}

void Listener::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.WriteBool(mFirstSwitch);
    stream.WriteBool(mSecondSwitch);
    stream.Write4Array(3, mFactors);
    stream.WriteFloat3(&mPosition.x);
    stream.Write4Array(9, mOrientation.GetData());
    stream.WriteFloat3(&mVelocity.x);
}

int Listener::GetDiskSize(const StreamVersion& version) const
{
    // 74 = two 1-byte switches plus 18 float32: three factors, three position values, nine
    // orientation values and three velocity values.
    return Object::GetDiskSize(version) + 74;
}

}
