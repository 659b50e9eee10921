#pragma once

#include "effects/particles/ParticleCurve.h"
#include "foundation/math/Vector3d.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/resource/SceneObject.h"

#include <cstdint>

namespace Wm3
{

class ParticleCascade;
class ParticleSystem;
struct Particle;

// The base of the emitters that bring particles of one particle system to life:
// the emission rate and the ranges new particles draw from, alpha and size curves
// over a particle's life, sprite frame settings and a cascade of emitters each new
// particle carries along or releases when it dies. The system calls Emit once per
// physics step; Update is the variable-time variant for applications that drive an
// emitter with their own clock. Every draw is NextRandom() / 32767. The emitter
// links its system without a reference; without one (never given, or gone) it
// emits nothing.
//
// Record, after the SceneObject part (153 bytes): double rate, bool remove when
// done, double remaining time, the direction (3 doubles), 11 doubles (spread,
// speed, mass, lifetime, bounce and drag ranges, each min then max), int32 frame,
// int32 frame mode, double alpha scale, double size scale. The curves, the cascade
// and the clock are not saved.
class ParticleEmitter : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    ~ParticleEmitter() override;

    virtual void SetParticleSystem(ParticleSystem* system);
    // Null once the system is gone.
    ParticleSystem* GetParticleSystem() const { return mParticleSystem; }
    // Advances the emitter clock; answers the particles brought to life (the base:
    // 1 when the clock advanced, else 0).
    virtual int Update(double time);
    // One physics step; the base counts the remaining time down and answers 1.
    virtual int Emit();
    virtual void SetPosition(const Vector3d& position, int step, bool reset);
    virtual void SetPositionAtTime(const Vector3d& position, double time, bool reset);
    virtual Vector3d GetPosition() const = 0;
    // Every saved field, the cascade, the system and the curves; not the clock.
    virtual void CopyParameters(const ParticleEmitter& source);
    // The system killed every particle: an emitter that keeps track of the
    // particles it placed forgets them. The base keeps none.
    virtual void ForgetParticles() {}

    // Brings the particle to life from the ranges; its cascade copies attach to it.
    // The caller places it.
    void InitParticle(Particle& particle);
    // The axis when the angle is 0; otherwise a direction drawn from the cube turned
    // towards the axis so that it makes the angle theta x angle / pi with it (the
    // axis is normalised in place).
    static Vector3d RandomDirection(Vector3d& axis, double angle);
    // NextRandom() / 32767.
    static double Draw();

    const ParticleCurve& GetAlphaCurve() const { return mAlphaCurve; }
    const ParticleCurve& GetSizeCurve() const { return mSizeCurve; }
    // For the application to set the curves.
    ParticleCurve& AlphaCurve() { return mAlphaCurve; }
    ParticleCurve& SizeCurve() { return mSizeCurve; }
    void SetCascade(ParticleCascade* cascade);

    // SceneObject's + 240.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 153.
    int GetDiskSize(const StreamVersion& version) const override;

    double mRate = 0.0;
    // Emission time left; 0 or less: unlimited.
    double mRemainingTime = 0.0;
    bool mRemoveWhenDone = false;
    Vector3d mDirection{1.0, 0.0, 0.0};
    // Half-angle of the emission cone in radians; 0 emits along mDirection as stored.
    double mSpreadAngle = 0.0;
    double mSpeedMin = 0.0;
    double mSpeedMax = 0.0;
    double mMassMin = 1.0;
    double mMassMax = 1.0;
    double mLifetimeMin = 0.0;
    double mLifetimeMax = 0.0;
    double mBounceMin = 0.5;
    double mBounceMax = 0.5;
    double mDragMin = 0.5;
    double mDragMax = 0.5;
    double mAlphaScale = 1.0;
    double mSizeScale = 1.0;
    std::int32_t mFrame = 0;
    std::int32_t mFrameMode = -1;

protected:
    ParticleEmitter();

    // The particles of one emission over dt: the rate's fraction carries over, and
    // with shedding a long elapsed time sheds a share (1 s or more emits nothing).
    int TakeCount(double dt, bool shedding);
    // The first dead particle at or after from, brought to life by InitParticle for
    // the caller to place; null when none (or no system). from moves past it.
    Particle* StartFreeParticle(int& from);
    // The system to emit into, or null. The first call that finds the system gone
    // logs "Emitter %s lost its particle system" on "particles" (error level).
    ParticleSystem* GetEmittingSystem();

    double mLastTime = 0.0;
    double mElapsed = 0.0;
    double mPendingParticles = 0.0;
    int mPositionStep = 0;
    int mLastStep = 0;

private:
    SmartPointer<ParticleCascade> mCascade;
    WeakPointer<ParticleSystem> mParticleSystem;
    ParticleCurve mAlphaCurve;
    ParticleCurve mSizeCurve;
};

}

WM3_REGISTER_CLASS(Wm3::ParticleEmitter);
