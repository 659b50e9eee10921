#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class Geometry;
class IntArray;

// Flips the index array of the Geometry it drives through its frames, one pass per
// duration, on its own clock: local time is (time - start) x speed + offset, the
// start being the first time it runs. The Controller's time mapping is not used.
// With a blend period above 0 and a VertexBlendingShader on the geometry's current
// effect, the local time within the period, divided by it, is the shader's blend
// factor.
//
// Record, after the Controller part: int32 frame count f, float duration, bool has
// frames; f frame ids when it has frames.
class VertexAnimationController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    VertexAnimationController();
    ~VertexAnimationController() override;

    // Not saved; 0 hands no blend factor.
    void SetBlendPeriod(float period) { mBlendPeriod = period; }

    // The Controller's update, then the frame of the local time made the geometry's
    // index array. True without change before the start time; false without frames,
    // a geometry, or a duration above 0 and finite.
    bool Update(double applicationTime) override;

    // Controller's + 56.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 9, and 4 per frame with frames.
    int GetDiskSize(const StreamVersion& version) const override;

    int mFrameQuantity = 0;
    float mDuration = 0.0f;
    // 0: not started.
    double mStartTime = 0.0;
    float mSpeed = 1.0f;
    float mOffset = 0.0f;
    bool mStarted = false;
    Array<SmartPointer<IntArray>> mFrames;
    bool mHasFrames = false;

private:
    void SetBlendFactor(Geometry& geometry, double localTime) const;

    float mBlendPeriod = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::VertexAnimationController);
