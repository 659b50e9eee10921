/*
 * Runs a particle system in fixed steps. Update lets ParticleSystem check the time, runs the due
 * steps, and keeps the leftover time pending. Each Step ages particles and starts destruction
 * emitters at deaths. It then lets emitters emit and drops finished ones, applies the forces, and
 * integrates each live particle with ground collision against the colliders. UpdateMesh copies the
 * live particles into packed instance slots of the mesh. The live count rises by what emitters
 * return and falls by one for each death.
 */
#include "effects/particles/DynamicParticleSystem.h"

#include "effects/particles/ParticleCollider.h"
#include "effects/particles/ParticleForce.h"
#include "effects/particles/InstanceSlots.h"
#include "effects/particles/ParticleLightSampler.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/geometry/DecalInstanceMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DynamicParticleSystem, ParticleSystem, "Wm3.DynamicParticleSystem");
WM3_IMPLEMENT_FACTORY(DynamicParticleSystem);

namespace
{

bool IsFinite(const Vector3d& v)
{
    // False when any component is NaN or infinite.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3f ToFloats(const Vector3d& v)
{
    return Vector3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// Truncation toward zero, clamped to an int; 0 for what is not a number.
int TruncateToInt(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // The value is clamped before the cast because an out-of-range double has no int value: 3e9
    // gives INT_MAX and -2.7 gives -2.
    return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}

// The second flag is forced true whenever the first is false.
DynamicParticleSystem::DynamicParticleSystem(bool firstFlag, bool secondFlag)
    : mFirstFlag(firstFlag), mSecondFlag(firstFlag ? secondFlag : true)
{
}

DynamicParticleSystem::~DynamicParticleSystem() = default;

bool DynamicParticleSystem::Update(double time)
{
    if (!ParticleSystem::Update(time))
    {
        return false;
    }
    // Only whole steps are run; the time below one step stays in the pending time for the next
    // update.
    const int steps = TakeDueSteps(time);
    RunSteps(steps);
    mPendingTime -= steps * STEP;
    LogLoad(time, "dynamic particle");
    return true;
}

bool DynamicParticleSystem::Step()
{
    Age();
    EmitParticles();
    ApplyForces();
    Integrate();
    return true;
}

void DynamicParticleSystem::Age()
{
    for (int i = 0; i < static_cast<int>(mParticles.size()); ++i)
    {
        Particle& particle = mParticles[i];
        // A lifetime of 0 or below never ages or dies.
        if (!particle.mAlive || !(particle.mLifetime > 0.0))
        {
            continue;
        }
        particle.mAge += STEP;
        // The particle dies once its age reaches its lifetime.
        if (particle.mLifetime > particle.mAge)
        {
            continue;
        }
        // The copy holds the emitter while it is placed and added.
        if (SmartPointer<ParticleEmitter> destruction = particle.mDestructionEmitter)
        {
            const Vector3d& p = particle.mPosition;
            GetLog().Info("Started Destruction Emitter %s, %i at (%f,%f,%f)", destruction->GetName().GetText(), i,
                p.x, p.y, p.z);
            destruction->SetPosition(p, mStepsDone, false);
            if (ParticleSystem* system = destruction->GetParticleSystem())
            {
                // The system may be this one, which grows the emitter list; EmitParticles walks by
                // index for that reason.
                system->AddEmitter(destruction);
            }
        }
        particle.mAlive = false;
        // Each death lowers the live count by one.
        --mLiveCount;
    }
}

void DynamicParticleSystem::EmitParticles()
{
    // Emission may append cascade emitters: walk by index, holding each entry.
    for (int i = 0; i < static_cast<int>(mEmitters.size()); ++i)
    {
        // The copy keeps the emitter alive if its entry is nulled or the list grows.
        const SmartPointer<ParticleEmitter> emitter = mEmitters[i];
        if (!emitter)
        {
            continue;
        }
        mLiveCount += emitter->Emit();
        // Finished emitters are nulled rather than erased, so indices stay stable during the walk,
        // and null entries are skipped.
        if (emitter->mRemoveWhenDone && emitter->mRemainingTime <= 0.0)
        {
            GetLog().Info("Removed Emitter %s, %i", emitter->GetName().GetText(), i);
            mEmitters[i] = nullptr;
        }
    }
}

void DynamicParticleSystem::ApplyForces()
{
    for (int i = 0; i < static_cast<int>(mForces.size()); ++i)
    {
        // Null forces are skipped.
        if (const SmartPointer<ParticleForce> force = mForces[i])
        {
            force->ApplyStep(*this);
        }
    }
}

void DynamicParticleSystem::Integrate()
{
    for (int i = 0; i < static_cast<int>(mParticles.size()); ++i)
    {
        if (mParticles[i].mAlive)
        {
            IntegrateParticle(mParticles[i]);
        }
    }
}

void DynamicParticleSystem::IntegrateParticle(Particle& particle)
{
    // Saved before anything else, so even a particle killed for bad values has a previous
    // position.
    particle.mPreviousPosition = particle.mPosition;
    if (!IsFinite(particle.mPosition))
    {
        const Vector3d& p = particle.mPosition;
        GetLog().Info("NaN (%f,%f,%f)", p.x, p.y, p.z);
        particle.mAlive = false;
        --mLiveCount;
        return;
    }
    // d is this step's displacement.
    Vector3d d = particle.mDirection * (STEP * particle.mSpeed);
    double size = 1.0;
    // A lifetime of 0 uses the size scale; otherwise the emitter's size curve at the age fraction
    // is used. With a lifetime but no emitter, the size stays 1.
    if (particle.mLifetime == 0.0)
    {
        size = static_cast<float>(particle.mSizeScale);
    }
    else if (particle.mEmitter)
    {
        size = particle.mEmitter->GetSizeCurve().Evaluate(particle.mAge / particle.mLifetime) * particle.mSizeScale;
    }
    const double radius = static_cast<double>(0.3f) * size;
    const double y1 = particle.mPosition.y + d.y;
    double top = y1 + radius;
    bool collided = false;
    // The application's ground may add a collider while it casts: the walk goes
    // by index over those there when it began.
    const std::size_t colliders = mColliders.size();
    for (std::size_t c = 0; c < colliders; ++c)
    {
        ParticleCollider* collider = mColliders[c];
        ParticleCollider::Hit hit;
        // The ray starts 10000 up at the particle's next x and z and reaches 20000 down, covering
        // heights from 10000 to -10000.
        const float origin[3] = {static_cast<float>(particle.mPosition.x + d.x), 10000.0f,
            static_cast<float>(particle.mPosition.z + d.z)};
        const float down[3] = {0.0f, -1.0f, 0.0f};
        if (!collider->CastRay(hit, origin, down, 20000.0f, -1))
        {
            continue;
        }
        // Any hit sets the top, even without contact, so the last hit collider's top is what the
        // push-up below uses.
        top = hit.mPoint[1] + radius;
        // There is no contact when the ground plus the radius is not above the new height.
        if (!(top > y1))
        {
            continue;
        }
        const Vector3d normal(hit.mNormal[0], hit.mNormal[1], hit.mNormal[2]);
        // This is negative when moving into the surface. Removing normal × l reflects the inward
        // part scaled by bounce: normal (0,1,0), d (1,-2,0) and bounce 0.5 give l = -3 and d =
        // (1,1,0).
        const double l = normal.Dot(d) * (particle.mBounce + 1.0);
        if (l < 0.0)
        {
            d = d - normal * l;
            const double m = d.Length();
            if (m > 0.0001)
            {
                // Above a tiny length, the result blends a normal push of bounce × drag with the
                // reflected motion kept at 1 - drag.
                d = (normal * m) * (particle.mBounce * particle.mDrag) + d * (1.0 - particle.mDrag);
            }
            collided = true;
        }
    }
    particle.mPosition = particle.mPosition + d;
    // The new speed is the step displacement's length times 50.
    Vector3d velocity = d * 50.0;
    const double oldSpeed = particle.mSpeed;
    particle.mSpeed = velocity.Length();
    if (collided && particle.mSpeed > oldSpeed)
    {
        LogInfo("Particle Speed increased from %f to %f", oldSpeed, particle.mSpeed);
    }
    // The direction becomes the unit velocity.
    velocity.Normalize();
    particle.mDirection = velocity;
    // The particle is pushed up to the top plus the radius, and the previous height moves with it
    // so the vertical rise between them is kept.
    if (collided && top + radius > particle.mPosition.y)
    {
        const double rise = particle.mPosition.y - particle.mPreviousPosition.y;
        particle.mPosition.y = top + radius;
        particle.mPreviousPosition.y = particle.mPosition.y - rise;
    }
    if (particle.mTrailEmitter)
    {
        // A trail emitter follows the particle's new position.
        particle.mTrailEmitter->SetPosition(particle.mPosition, mStepsDone, false);
    }
}

void DynamicParticleSystem::UpdateMesh()
{
    // The light sampler is the application's: the mesh is held while it is written.
    const SmartPointer<InstanceMesh> mesh = GetMesh();
    if (!mesh)
    {
        return;
    }
    mesh->SetInstanceQuantity(static_cast<int>(mParticles.size()));
    if (mesh->mModelBound)
    {
        mesh->mModelBound->SetCenter(mesh->mWorld.GetTranslate());
    }
    Vector3fArray* positions = mesh->GetPositions();
    auto* lights = DynamicCast<FloatArray>(mesh->GetInstanceArray(2));
    auto* alphas = DynamicCast<FloatArray>(mesh->GetInstanceArray(3));
    auto* decal = DynamicCast<DecalInstanceMesh>(mesh.Get());
    Vector3fArray* seconds = decal ? decal->mSecondVectors.Get() : nullptr;
    FloatArray* sizes = decal ? decal->mSizes.Get() : nullptr;
    IntArray* tiles = decal ? decal->mTiles.Get() : nullptr;
    // At least 1, so the frame modulo never divides by zero.
    const int frames = decal ? std::max(decal->mFrameCount, 1) : 1;
    int i = 0;
    for (int j = 0; j < static_cast<int>(mParticles.size()); ++j)
    {
        const Particle& particle = mParticles[j];
        if (!particle.mAlive)
        {
            continue;
        }
        const Vector3f position = ToFloats(particle.mPosition);
        if (Vector3f* slot = InstanceSlot(positions, i))
        {
            *slot = position;
        }
        if (Vector3f* slot = InstanceSlot(seconds, i))
        {
            *slot = ToFloats(particle.mPosition - particle.mPreviousPosition);
        }
        float* light = InstanceSlot(lights, i);
        if (light && mLightSampler)
        {
            const float at[3] = {position.x, position.y, position.z};
            *light = static_cast<float>(mLightSampler->Sample(at, 0)) * 0.0039f;
        }
        double size = particle.mSizeScale;
        double alpha = particle.mAlphaScale;
        double t = 0.0;
        // A lifetime of 0 uses the scales directly; otherwise t is the age fraction, and without
        // an emitter the alpha is t and the size is 1.
        if (particle.mLifetime != 0.0)
        {
            t = particle.mAge / particle.mLifetime;
            size = 1.0;
            alpha = t;
            if (particle.mEmitter)
            {
                alpha = particle.mEmitter->GetAlphaCurve().Evaluate(t) * particle.mAlphaScale;
                size = particle.mEmitter->GetSizeCurve().Evaluate(t) * particle.mSizeScale;
            }
        }
        if (float* slot = InstanceSlot(sizes, i))
        {
            *slot = static_cast<float>(size);
        }
        if (float* slot = InstanceSlot(alphas, i))
        {
            *slot = static_cast<float>(alpha);
        }
        if (int* slot = InstanceSlot(tiles, i))
        {
            // Mode -1 keeps a fixed frame, mode 1 spreads the frames over the lifetime, and mode 0
            // cycles 16 frames per time unit offset by index. For example, j 3 and age 0.5 give (3
            // + 8) % 4 = 3; long long keeps the subtraction from overflowing.
            if (particle.mFrameMode == -1)
            {
                *slot = particle.mFrame;
            }
            else if (particle.mFrameMode == 0)
            {
                *slot = static_cast<int>((j - static_cast<long long>(TruncateToInt(-16.0 * particle.mAge))) % frames);
            }
            else if (particle.mFrameMode == 1)
            {
                *slot = TruncateToInt(t * frames);
            }
        }
        // i counts only live particles, so slots are packed without gaps.
        ++i;
    }
    MarkInstancesChanged(positions);
    MarkInstancesChanged(seconds);
    MarkInstancesChanged(lights);
    MarkInstancesChanged(alphas);
    MarkInstancesChanged(sizes);
    MarkInstancesChanged(tiles);
    mesh->SetInstanceQuantity(i);
    // The bound is recomputed after the positions are written.
    mesh->UpdateModelBound();
}

int DynamicParticleSystem::GetMemorySize() const
{
    return ParticleSystem::GetMemorySize() + 2;
}

}
