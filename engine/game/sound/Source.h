#pragma once

#include "foundation/math/Mathf.h"
#include "foundation/resource/SceneObject.h"

#include <cstdint>

namespace Wm3::Sound
{

class PlaybackBackEnd;

// What a channel plays: a level, five 3-D parameters (the third and fourth are
// angles in radians), two switches and two numbers for a playback back end to
// read. Abstract: the concrete sources are Sample and StreamSource.
//
// Record, after the SceneObject part: p1-p5 and the level (float32 each), the two
// switches (1 byte each), the two numbers (int32 each). A load does not keep
// everything it reads: the second number 0 becomes 16, the second switch false,
// p3 a full circle and p2 1000 x p1.
class Source : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    static constexpr float FULL_CIRCLE = 2.0f * Mathf::PI;

    // Tells its back end, if one is attached, that it goes away.
    ~Source() override;

    void SetBackEnd(PlaybackBackEnd* backEnd) { mBackEnd = backEnd; }
    PlaybackBackEnd* GetBackEnd() const { return mBackEnd; }

    // SceneObject's + 52.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 34.
    int GetDiskSize(const StreamVersion& version) const override;

    float mLevel = 1.0f;
    float mParameters[5] = {1.0f, 10.0f, FULL_CIRCLE, FULL_CIRCLE, 0.0f};
    bool mFirstSwitch = false;
    bool mSecondSwitch = true;
    std::int32_t mFirstNumber = 0;
    std::int32_t mSecondNumber = 16;

protected:
    Source();

private:
    PlaybackBackEnd* mBackEnd = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Source);
