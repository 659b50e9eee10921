#pragma once

#include "game/sound/Channel.h"

namespace Wm3::Sound
{

// A channel without a place in space: four values and a flag for the back end.
//
// Record: the Channel part, then the four values (8 bytes each) and the flag
// (1 byte). Linking one whose settings are not overridden sets the flag and the
// first two values to 0.
class Channel2d : public Channel
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Channel2d();

    // Object's + 184.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Channel's + 33.
    int GetDiskSize(const StreamVersion& version) const override;

    double mValues[4] = {0.0, 0.0, 0.0, 0.0};
    bool mFlag = false;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Channel2d);
