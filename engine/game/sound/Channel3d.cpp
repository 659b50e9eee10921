/*
 * Gives a channel a place in space. Load and Save move the position, orientation, velocity, five
 * parameters and switch after the Channel part. Link takes the source's parameters once, and
 * Update can derive a velocity from successive positions.
 */
#include "game/sound/Channel3d.h"

#include "foundation/objectfile/Stream.h"
#include "game/sound/Source.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Channel3d, Channel, "Sound.Channel3d");
WM3_IMPLEMENT_FACTORY(Channel3d);

Channel3d::Channel3d() = default;

void Channel3d::Update(double time)
{
    Channel::Update(time);
    if (!mVelocityTracking || !(GetTimeStep() > 0.0))
    {
        return;
    }
    // The positions are compared byte for byte, and the previous position moves only on a change.
    // Example: a step of 0.5 and a move from (0,0,0) to (1,0,0) give (2,0,0); the next update
    // without a move gives (0,0,0).
    if (mPosition.CompareBytes(mPreviousPosition) != 0)
    {
        mVelocity = (mPosition - mPreviousPosition) / static_cast<float>(GetTimeStep());
        mPreviousPosition = mPosition;
    }
    else
    {
        mVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    }
}

int Channel3d::GetMemorySize() const
{
    return Object::GetMemorySize() + 248;
}

void Channel3d::Load(Stream& stream, LinkRecord& record)
{
    Channel::Load(stream, record);
    stream.ReadFloat3(&mPosition.x);
    stream.Read4Array(9, &mOrientation(0, 0));
    stream.ReadFloat3(&mVelocity.x);
    stream.Read4Array(5, mParameters);
    stream.ReadBool(mSwitch3d);
}

void Channel3d::Link(Stream& stream, LinkRecord& record)
{
    Channel::Link(stream, record);
    if (mSettingsOverridden)
    {
        return;
    }
    // Without a source the loaded parameters stand.
    if (const Source* source = GetSource())
    {
        for (int i = 0; i < 5; ++i)
        {
            mParameters[i] = source->mParameters[i];
        }
    }
    mSwitch3d = false;
    // Marking the settings overridden makes the copy happen once. A later link, or a reload of the
    // saved channel, keeps q1-q5.
    mSettingsOverridden = true;
}

void Channel3d::Save(Stream& stream) const
{
    Channel::Save(stream);
    stream.WriteFloat3(&mPosition.x);
    stream.Write4Array(9, mOrientation.GetData());
    stream.WriteFloat3(&mVelocity.x);
    stream.Write4Array(5, mParameters);
    stream.WriteBool(mSwitch3d);
}

int Channel3d::GetDiskSize(const StreamVersion& version) const
{
    // 99 = Channel's 18 plus 81: 15 float32 for position, orientation and velocity, 5 float32
    // parameters and the 1-byte switch.
    return SceneObject::GetDiskSize(version) + 99;
}

}
