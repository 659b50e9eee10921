#pragma once

#include "effects/particles/Particle.h"
#include "foundation/resource/Controller.h"

#include <vector>

namespace Wm3
{

class InstanceMesh;
class LogChannel;
class ParticleCollider;
class ParticleForce;
class ParticleLightSampler;

// The controller behind every particle effect: a fixed pool of particles, the
// emitters that bring them to life, the forces that push them, the application's
// ground colliders and light sampler. Application time becomes whole physics steps
// of 0.02 s from the first update (the remainder stays pending); the subclasses
// say what a step does and write the live particles into the controlled instance
// mesh. The pool holds as many particles as the mesh's first instance array can.
//
// Record, after the Controller part: int32 E and F, the ids of the E non-empty
// emitter entries and of the F non-empty force entries, in list order. Particles,
// colliders, the light sampler and the clock are not saved.
class ParticleSystem : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    // The physics step: the single-precision 0.02.
    static constexpr double STEP = static_cast<double>(0.02f);

    ~ParticleSystem() override;

    // Controller's answer, then false without a mesh (the first update that finds
    // the mesh gone logs "particle system %s lost its mesh" on "particles", error
    // level); the first update starts the clock. Adds the elapsed time to the
    // pending time (never below 0) and answers whether any is pending.
    bool Update(double time) override;
    // Stores the mesh; a mesh sizes the pool from its first instance array (none:
    // an empty pool) and every particle is dead, as the emitters learn
    // (ParticleEmitter::ForgetParticles).
    void SetObject(SceneObject* object) override;
    InstanceMesh* GetMesh() const;

    // Runs the steps and, after any, writes the mesh.
    virtual bool RunSteps(int steps);
    virtual bool Step() = 0;
    // Writes the live particles into the mesh.
    virtual void UpdateMesh() = 0;

    int GetStepsDone() const { return mStepsDone; }
    // Whole steps from the start to the time, 0 before the first update; a time
    // before the start moves the start back to it.
    int GetTick(double time);

    // Into the first empty entry (or appended); the emitter learns its system.
    void AddEmitter(ParticleEmitter* emitter);
    void AddForce(ParticleForce* force);
    // Every entry holding the object is emptied; the lists keep their length.
    void RemoveEmitter(ParticleEmitter* emitter);
    void RemoveForce(ParticleForce* force);
    // Not owned.
    void AddCollider(ParticleCollider* collider);
    void SetLightSampler(ParticleLightSampler* sampler) { mLightSampler = sampler; }
    // Kills every particle, tells the emitters so and empties the mesh.
    void Clear();

    std::vector<Particle>& GetParticles() { return mParticles; }
    int GetLiveCount() const { return mLiveCount; }
    double GetPendingTime() const { return mPendingTime; }
    double GetStartTime() const { return mStartTime; }
    int GetEmitterQuantity() const { return static_cast<int>(mEmitters.size()); }
    ParticleEmitter* GetEmitter(int i) const { return mEmitters[i]; }
    int GetForceQuantity() const { return static_cast<int>(mForces.size()); }
    ParticleForce* GetForce(int i) const;

    // The "particles" log channel (threshold 1).
    static LogChannel& GetLog();

    // Controller's + 124, whatever the pool holds.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Each loaded emitter learns its system, as AddEmitter tells it.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 8 + 4 per non-empty entry.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    ParticleSystem();

    // Steps due at the time less those done; below 0 logs, catches up the counter
    // and answers 0.
    int TakeDueSteps(double time);
    // Logs the load line at most every 5 s.
    void LogLoad(double time, const char* kind);
    // After every particle was killed.
    void ForgetParticlesOfEmitters();

    std::vector<Particle> mParticles;
    double mLastTime = 0.0;
    double mPendingTime = 0.0;
    double mLastLoadLogTime = 0.0;
    int mStepsDone = 0;
    double mStartTime = -1.0;
    int mLiveCount = 0;
    std::vector<SmartPointer<ParticleEmitter>> mEmitters;
    std::vector<SmartPointer<ParticleForce>> mForces;
    std::vector<ParticleCollider*> mColliders;
    ParticleLightSampler* mLightSampler = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::ParticleSystem);
