/*
 * Emits particles along a segment whose end points may move between emissions. Emit (one fixed
 * step) and Update (the emitter's own clock) each take a count and bring particles to life one by
 * one through PlaceOn. Each particle sits between end points interpolated from the previous ones
 * to the current ones, and the current end points are then remembered.
 */
#include "effects/particles/LineEmitter.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LineEmitter, ParticleEmitter, "Wm3.LineEmitter");
WM3_IMPLEMENT_FACTORY(LineEmitter);

LineEmitter::LineEmitter() = default;

LineEmitter::~LineEmitter() = default;

bool LineEmitter::PlaceOn(const Vector3d& a, const Vector3d& b, int& from)
{
    Particle* particle = StartFreeParticle(from);
    if (!particle)
    {
        return false;
    }
    const Vector3d segment = b - a;
    particle->PlaceAt(a + segment * (Draw() * segment.Length()));
    return true;
}

int LineEmitter::Emit()
{
    ParticleEmitter::Emit();
    const int count = TakeCount(ParticleSystem::STEP, false);
    // Emit spreads the particles back from the current ends towards the previous ones: with count
    // 4 and a start moved from x 0 to x 4, the step is 1 and the starts are 4, 3, 2 and 1.
    const Vector3d startStep = count > 0 ? (mLineStart - mPreviousLineStart) * (1.0 / count) : Vector3d();
    const Vector3d endStep = count > 0 ? (mLineEnd - mPreviousLineEnd) * (1.0 / count) : Vector3d();
    mPreviousLineStart = mLineStart;
    mPreviousLineEnd = mLineEnd;
    int placed = 0;
    int from = 0;
    // The slot index is shared over the loop, so each search resumes after the last slot taken;
    // the first full pool ends the emission.
    while (placed < count && PlaceOn(mLineStart - startStep * placed, mLineEnd - endStep * placed, from))
    {
        ++placed;
    }
    return placed;
}

int LineEmitter::Update(double time)
{
    int placed = 0;
    if (ParticleEmitter::Update(time))
    {
        const int count = TakeCount(mElapsed, true);
        int from = 0;
        while (placed < count)
        {
            // Update goes forward from the previous ends instead: with count 2 the shares are 0
            // and 0.5, so the current ends themselves are never used.
            const double share = static_cast<double>(placed) / count;
            const Vector3d a = mPreviousLineStart + (mLineStart - mPreviousLineStart) * share;
            const Vector3d b = mPreviousLineEnd + (mLineEnd - mPreviousLineEnd) * share;
            if (!PlaceOn(a, b, from))
            {
                break;
            }
            ++placed;
        }
    }
    // The ends are remembered even when the clock did not advance, so a later emission
    // interpolates only from here.
    mPreviousLineStart = mLineStart;
    mPreviousLineEnd = mLineEnd;
    return placed;
}

int LineEmitter::GetMemorySize() const
{
    return ParticleEmitter::GetMemorySize() + 96;
}

void LineEmitter::Load(Stream& stream, LinkRecord& record)
{
    ParticleEmitter::Load(stream, record);
    StreamReadVector3d(stream, mLineStart);
    StreamReadVector3d(stream, mLineEnd);
}

void LineEmitter::Save(Stream& stream) const
{
    ParticleEmitter::Save(stream);
    StreamWriteVector3d(stream, mLineStart);
    StreamWriteVector3d(stream, mLineEnd);
}

int LineEmitter::GetDiskSize(const StreamVersion& version) const
{
    return ParticleEmitter::GetDiskSize(version) + 48;
}

}
