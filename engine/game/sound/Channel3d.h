#pragma once

#include "foundation/math/Mathf.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/math/Vector3f.h"
#include "game/sound/Channel.h"

namespace Wm3::Sound
{

// A channel placed in space, with five 3-D parameters of its own (the third and
// fourth are angles in radians) and a 3-D switch. A sound node carrying it hands
// it the node's world position and rotation. With velocity tracking on, each
// update derives the velocity from the position's change.
//
// Record: the Channel part; position (3 float32), orientation (9 float32, row by
// row), velocity (3 float32), q1-q5 (float32 each), the 3-D switch (1 byte).
// Linking one whose settings are not overridden copies the source's p1-p5 into
// q1-q5, clears the 3-D switch and marks the settings overridden.
class Channel3d : public Channel
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Channel3d();

    // Channel's step, then, with velocity tracking on and a step above 0: the
    // velocity is the position's change over the step when the position moved
    // since the previous such update, else (0, 0, 0).
    void Update(double time) override;
    void SetVelocityTracking(bool tracking) { mVelocityTracking = tracking; }
    bool GetVelocityTracking() const { return mVelocityTracking; }

    // Object's + 248.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 99.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3f mPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix3f mOrientation = Matrix3f::Identity();
    Vector3f mVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    float mParameters[5] = {1.0f, 100.0f, 2.0f * Mathf::PI, 2.0f * Mathf::PI, 0.0f};
    bool mSwitch3d = false;

private:
    Vector3f mPreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    bool mVelocityTracking = false;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Channel3d);
