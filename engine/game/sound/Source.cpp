/*
 * Holds a source's playback settings for a back end. The destructor tells an attached back end,
 * and Load reads the whole record and then replaces some of the values it read. Save writes the
 * fields as they stand, so a load and save round trip stores the replaced values.
 */
#include "game/sound/Source.h"

#include "foundation/objectfile/Stream.h"
#include "game/sound/PlaybackBackEnd.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Source, SceneObject, "Sound.Source");
WM3_IMPLEMENT_REGISTRATION(Source);

Source::Source() = default;

Source::~Source()
{
    if (mBackEnd)
    {
        mBackEnd->ReleaseSource(*this);
    }
}

int Source::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 52;
}

void Source::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.Read4Array(5, mParameters);
    stream.Read4(mLevel);
    stream.ReadBool(mFirstSwitch);
    stream.ReadBool(mSecondSwitch);
    stream.Read4(mFirstNumber);
    stream.Read4(mSecondNumber);
    // The saved p2 and p3 are not used.
    if (mSecondNumber == 0)
    {
        mSecondNumber = 16;
    }
    mSecondSwitch = false;
    mParameters[2] = FULL_CIRCLE;
    // Example: p1 = 2.0 gives p2 = 2000.
    mParameters[1] = 1000.0f * mParameters[0];
}

void Source::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4Array(5, mParameters);
    stream.Write4(mLevel);
    stream.WriteBool(mFirstSwitch);
    stream.WriteBool(mSecondSwitch);
    stream.Write4(mFirstNumber);
    stream.Write4(mSecondNumber);
}

int Source::GetDiskSize(const StreamVersion& version) const
{
    // 34 = five float32 parameters, the float32 level, two 1-byte switches and two int32 numbers.
    return SceneObject::GetDiskSize(version) + 34;
}

}
