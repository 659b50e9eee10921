/*
 * Turns application time into fixed 0.02 s physics steps for a pool of particles, and keeps the
 * emitter and force lists that act on them. Update accumulates pending time. GetTick and
 * TakeDueSteps turn the time since the first update into a count of steps not yet run, and
 * RunSteps runs them through the subclass's Step, then UpdateMesh. SetObject sizes the pool from
 * the controlled instance mesh, and both SetObject and Clear make the emitters forget the particle
 * indices they hold. Entries in either list can be empty; saving skips them, so a reload compacts
 * both lists.
 */
#include "effects/particles/ParticleSystem.h"

#include "effects/particles/ParticleForce.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/InstanceMesh.h"

#include <climits>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ParticleSystem, Controller, "Wm3.ParticleSystem");
WM3_IMPLEMENT_REGISTRATION(ParticleSystem);

namespace
{

// Slack for a time that lands a hair below a whole tick: 5.1 - 5.0 is
// 0.0999999999999996, which must count as 5 ticks.
constexpr double TICK_TOLERANCE = 1e-6;

// Reuses a slot emptied by a removal before growing, so the other entries keep their indices.
template <class T>
void PlaceInFirstEmpty(std::vector<SmartPointer<T>>& list, T* object)
{
    for (auto& entry : list)
    {
        if (!entry)
        {
            entry = object;
            return;
        }
    }
    list.emplace_back(object);
}

// Shared by Save and GetDiskSize, which must agree on how many ids are written.
template <class T>
int CountNonEmpty(const std::vector<SmartPointer<T>>& list)
{
    int count = 0;
    for (const auto& entry : list)
    {
        count += entry ? 1 : 0;
    }
    return count;
}

}

LogChannel& ParticleSystem::GetLog()
{
    // Created on the first call; every later call returns the same channel.
    static LogChannel* sChannel = new LogChannel("particles", 1);
    return *sChannel;
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::RunSteps(int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        // The counter is raised before Step, so a step sees itself counted.
        ++mStepsDone;
        Step();
    }
    if (steps > 0)
    {
        UpdateMesh();
    }
    return true;
}

bool ParticleSystem::Update(double time)
{
    if (!Controller::Update(time))
    {
        return false;
    }
    if (!GetMesh())
    {
        if (HasLostObject())
        {
            GetLog().Error("particle system %s lost its mesh", GetName().GetText());
            Controller::SetObject(nullptr);
        }
        return false;
    }
    // A last time of 0 marks a clock not yet started; the start time set here is the origin
    // GetTick measures from.
    if (mLastTime == 0.0)
    {
        mLastTime = time;
        mStartTime = time;
    }
    // E.g. last 1.00, time 1.05 and pending 0.01 make the pending time 0.06. A time before the
    // last one lowers it, but never below 0.
    mPendingTime += time - mLastTime;
    if (mPendingTime < 0.0)
    {
        mPendingTime = 0.0;
    }
    mLastTime = time;
    return mPendingTime != 0.0;
}

void ParticleSystem::SetObject(SceneObject* object)
{
    Controller::SetObject(object);
    InstanceMesh* mesh = GetMesh();
    if (!mesh)
    {
        return;
    }
    const Vector3fArray* positions = mesh->GetPositions();
    // Every slot gets a default particle, one per position the mesh can hold.
    mParticles.assign(positions ? positions->GetMaxQuantity() : 0, Particle());
    mLiveCount = 0;
    // Indices the emitters hold point into the old pool.
    ForgetParticlesOfEmitters();
}

void ParticleSystem::ForgetParticlesOfEmitters()
{
    for (const SmartPointer<ParticleEmitter>& emitter : mEmitters)
    {
        if (emitter)
        {
            emitter->ForgetParticles();
        }
    }
}

InstanceMesh* ParticleSystem::GetMesh() const
{
    return DynamicCast<InstanceMesh>(Controller::GetObject());
}

ParticleForce* ParticleSystem::GetForce(int i) const
{
    return mForces[i];
}

int ParticleSystem::GetTick(double time)
{
    // The start time stays -1 until the first Update starts the clock.
    if (mStartTime < 0.0)
    {
        return 0;
    }
    if (time < mStartTime)
    {
        // Moving the start back can leave more steps done than the tick; TakeDueSteps catches
        // that.
        mStartTime = time;
        return 0;
    }
    // E.g. start 2.0 and time 2.05: 0.05 * 50 = 2.5, floored to 2 ticks.
    const double ticks = std::floor((time - mStartTime) * 50.0 + TICK_TOLERANCE);
    // No int past its range, and none from a time that is not a number.
    if (!(ticks < static_cast<double>(INT_MAX)))
    {
        // A NaN fails the comparison above, so it lands here and answers 0.
        return std::isnan(ticks) ? 0 : INT_MAX;
    }
    return static_cast<int>(ticks);
}

int ParticleSystem::TakeDueSteps(double time)
{
    const int tick = GetTick(time);
    // E.g. tick 12 with 10 steps done gives 2 due steps.
    const int steps = tick - mStepsDone;
    if (steps < 0)
    {
        mStepsDone = tick;
        LogError("negative particle physics steps!");
        return 0;
    }
    return steps;
}

void ParticleSystem::LogLoad(double time, const char* kind)
{
    // The last log time starts at 0, so the first line needs a time past 5 s.
    if (time - mLastLoadLogTime > 5.0)
    {
        const InstanceMesh* mesh = GetMesh();
        GetLog().Info("%s system load %i/%i, %s", kind, mLiveCount, static_cast<int>(mParticles.size()),
            mesh ? mesh->GetName().GetText() : "");
        mLastLoadLogTime = time;
    }
}

void ParticleSystem::AddEmitter(ParticleEmitter* emitter)
{
    if (!emitter)
    {
        return;
    }
    PlaceInFirstEmpty(mEmitters, emitter);
    emitter->SetParticleSystem(this);
}

void ParticleSystem::AddForce(ParticleForce* force)
{
    if (force)
    {
        PlaceInFirstEmpty(mForces, force);
    }
}

void ParticleSystem::RemoveEmitter(ParticleEmitter* emitter)
{
    for (auto& entry : mEmitters)
    {
        if (entry.Get() == emitter)
        {
            entry = nullptr;
        }
    }
}

void ParticleSystem::RemoveForce(ParticleForce* force)
{
    for (auto& entry : mForces)
    {
        if (entry.Get() == force)
        {
            entry = nullptr;
        }
    }
}

void ParticleSystem::AddCollider(ParticleCollider* collider)
{
    // Appended with no check for null or duplicates.
    mColliders.push_back(collider);
}

void ParticleSystem::Clear()
{
    for (Particle& particle : mParticles)
    {
        particle.mAlive = false;
    }
    mLiveCount = 0;
    ForgetParticlesOfEmitters();
    if (InstanceMesh* mesh = GetMesh())
    {
        // No instances are drawn until the next UpdateMesh.
        mesh->SetInstanceQuantity(0);
    }
    GetLog().Info("particlesystem cleared");
}

int ParticleSystem::GetMemorySize() const
{
    return Controller::GetMemorySize() + 124;
}

void ParticleSystem::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    int emitters = 0;
    int forces = 0;
    if (!stream.ReadCount(emitters, 4) || !stream.ReadCount(forces, 4))
    {
        return;
    }
    // Each id takes 4 bytes, so E + F ids must fit in what is left; e.g. 2 emitters and 1 force
    // need 12 bytes. The sum is taken in 64 bits so large counts cannot overflow it.
    if (std::int64_t{emitters} + forces > stream.GetRemaining() / 4)
    {
        stream.Fail("Stream::Load: %s '%s' has %d emitters and %d forces past the data", GetType().GetName(),
            GetName().GetText(), emitters, forces);
        return;
    }
    for (int i = 0; i < emitters + forces; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        // Ids are queued in emitter-then-force order; Link takes them back in that same order.
        record.AddLinkId(id);
    }
    // Empty entries of the read lengths, which Link fills.
    mEmitters.assign(emitters, nullptr);
    mForces.assign(forces, nullptr);
}

void ParticleSystem::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    for (auto& entry : mEmitters)
    {
        // An id that does not resolve to an emitter leaves the entry empty.
        entry = DynamicCast<ParticleEmitter>(stream.FindLinkedObject(record.GetNextLinkId()));
        if (entry)
        {
            entry->SetParticleSystem(this);
        }
    }
    for (auto& entry : mForces)
    {
        entry = DynamicCast<ParticleForce>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool ParticleSystem::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    for (const auto& entry : mEmitters)
    {
        if (entry)
        {
            // Registered with this system as parent, so the children are streamed along with it.
            stream.Register(entry, this, nullptr);
        }
    }
    for (const auto& entry : mForces)
    {
        if (entry)
        {
            stream.Register(entry, this, nullptr);
        }
    }
    return true;
}

void ParticleSystem::Save(Stream& stream) const
{
    Controller::Save(stream);
    // Only non-empty entries are counted and written, matching the ids Load expects.
    stream.Write4(static_cast<std::int32_t>(CountNonEmpty(mEmitters)));
    stream.Write4(static_cast<std::int32_t>(CountNonEmpty(mForces)));
    for (const auto& entry : mEmitters)
    {
        if (entry)
        {
            stream.WriteObjectPointer(entry);
        }
    }
    for (const auto& entry : mForces)
    {
        if (entry)
        {
            stream.WriteObjectPointer(entry);
        }
    }
}

int ParticleSystem::GetDiskSize(const StreamVersion& version) const
{
    // 8 bytes for the two counts, plus 4 per written id.
    return Controller::GetDiskSize(version) + 8 + 4 * (CountNonEmpty(mEmitters) + CountNonEmpty(mForces));
}

}
