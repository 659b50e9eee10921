#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/Object.h"

namespace Wm3::Sound
{

// Where the sounds are heard from: a position, an orientation and a velocity,
// with two switches and three factors for a playback back end to read.
//
// Record, after the Object part: the two switches (1 byte each), the three
// factors, the position, the orientation (9 values, row by row) and the velocity,
// all float32.
class Listener : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Listener();

    // Object's + 104.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Object's + 74.
    int GetDiskSize(const StreamVersion& version) const override;

    bool mFirstSwitch = true;
    bool mSecondSwitch = true;
    float mFactors[3] = {1.0f, 1.0f, 1.0f};
    Vector3f mPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix3f mOrientation = Matrix3f::Identity();
    Vector3f mVelocity = Vector3f(0.0f, 0.0f, 0.0f);
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Listener);
