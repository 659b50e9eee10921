/*
 * Runs the emitters of a motionless system once per update that has steps due, and copies the
 * visible particles into an instanced decal mesh. Update defers to ParticleSystem::Update, takes
 * the due steps, counts all but one of them as done and runs a single step, whose Step only emits.
 * The pending time then drops by every due step. UpdateMesh packs the live particles that have a
 * positive alpha into consecutive instance slots, so instance i need not be pool particle i, and
 * trims the instance count to the slots written.
 */
#include "effects/particles/StaticParticleSystem.h"

#include "effects/particles/InstanceSlots.h"
#include "effects/particles/ParticleLightSampler.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/geometry/DecalInstanceMesh.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(StaticParticleSystem, ParticleSystem, "Wm3.StaticParticleSystem");
WM3_IMPLEMENT_FACTORY(StaticParticleSystem);

StaticParticleSystem::StaticParticleSystem() = default;

StaticParticleSystem::~StaticParticleSystem() = default;

bool StaticParticleSystem::Update(double time)
{
    if (!ParticleSystem::Update(time))
    {
        return false;
    }
    // With 3 steps due, mStepsDone grows by 2 here and RunSteps(1) runs the one emission.
    const int steps = TakeDueSteps(time);
    if (steps > 0)
    {
        // One emission stands for every due step.
        mStepsDone += steps - 1;
        RunSteps(1);
    }
    // The time of the skipped steps is consumed too, so they do not come due again; with 0 steps
    // nothing changes.
    mPendingTime -= steps * STEP;
    LogLoad(time, "staticparticle");
    return true;
}

bool StaticParticleSystem::Step()
{
    EmitParticles();
    return true;
}

void StaticParticleSystem::EmitParticles()
{
    for (int i = 0; i < static_cast<int>(mEmitters.size()); ++i)
    {
        // The local copy still refers to the emitter after its slot is set to null below, so its
        // name can be logged.
        const SmartPointer<ParticleEmitter> emitter = mEmitters[i];
        if (!emitter)
        {
            continue;
        }
        // Emit answers the net change in live particles, so additions and removals both reach
        // mLiveCount.
        mLiveCount += emitter->Emit();
        if (emitter->mRemoveWhenDone && emitter->mRemainingTime <= 0.0)
        {
            GetLog().Info("Removed Emitter %s, %i", emitter->GetName().GetText(), i);
            // The slot is nulled, not erased, so later emitters keep their indices and the loop
            // bound stays valid; null slots are skipped above.
            mEmitters[i] = nullptr;
        }
    }
}

void StaticParticleSystem::UpdateMesh()
{
    // The light sampler is the application's: the mesh is held while it is written.
    const SmartPointer<DecalInstanceMesh> mesh = DynamicCast<DecalInstanceMesh>(GetMesh());
    if (!mesh)
    {
        return;
    }
    // Sized for the whole pool, the most that can be written, then trimmed to the count actually
    // written at the end.
    mesh->SetInstanceQuantity(static_cast<int>(mParticles.size()));
    if (mesh->mModelBound)
    {
        mesh->mModelBound->SetCenter(mesh->mWorld.GetTranslate());
    }
    Vector3fArray* positions = mesh->GetPositions();
    auto* lights = DynamicCast<FloatArray>(mesh->GetInstanceArray(2));
    auto* alphas = DynamicCast<FloatArray>(mesh->GetInstanceArray(3));
    FloatArray* sizes = mesh->mSizes;
    IntArray* tiles = mesh->mTiles;
    int i = 0;
    for (const Particle& particle : mParticles)
    {
        // Written as a negated comparison, so a NaN alpha is skipped along with zero and negative
        // ones.
        if (!particle.mAlive || !(particle.mAlphaScale > 0.0))
        {
            continue;
        }
        const Vector3f position(static_cast<float>(particle.mPosition.x), static_cast<float>(particle.mPosition.y),
            static_cast<float>(particle.mPosition.z));
        if (Vector3f* slot = InstanceSlot(positions, i))
        {
            *slot = position;
        }
        // Light is written only when both the slot and a sampler exist; otherwise the slot keeps
        // its earlier value.
        float* light = InstanceSlot(lights, i);
        if (light && mLightSampler)
        {
            const float at[3] = {position.x, position.y, position.z};
            *light = static_cast<float>(mLightSampler->Sample(at, 0)) * 0.0039f;
        }
        if (float* slot = InstanceSlot(sizes, i))
        {
            *slot = static_cast<float>(particle.mSizeScale);
        }
        if (float* slot = InstanceSlot(alphas, i))
        {
            *slot = static_cast<float>(particle.mAlphaScale);
        }
        if (int* slot = InstanceSlot(tiles, i))
        {
            *slot = particle.mFrame;
        }
        ++i;
    }
    // Each array is marked changed once, after all its slots are written.
    MarkInstancesChanged(positions);
    MarkInstancesChanged(lights);
    MarkInstancesChanged(alphas);
    MarkInstancesChanged(sizes);
    MarkInstancesChanged(tiles);
    mesh->SetInstanceQuantity(i);
    mesh->UpdateModelBound();
}

}
