/*
 * Places particles at random points in an oriented box around the centre. Emit and Update each let
 * ParticleEmitter advance, then take the due count from TakeCount and pass it to Place. Place
 * starts free particles until the count is met or none is free. Load and Save stream the five
 * vectors in one fixed order.
 */
#include "effects/particles/CubeEmitter.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(CubeEmitter, ParticleEmitter, "Wm3.CubeEmitter");
WM3_IMPLEMENT_FACTORY(CubeEmitter);

CubeEmitter::CubeEmitter() = default;

CubeEmitter::~CubeEmitter() = default;

void CubeEmitter::SetOrigin(const Vector3d& position, int)
{
    mCenter = position;
}

int CubeEmitter::Place(int count)
{
    int placed = 0;
    int from = 0;
    for (; placed < count; ++placed)
    {
        Particle* particle = StartFreeParticle(from);
        if (!particle)
        {
            break;
        }
        const double r1 = Draw();
        const double r2 = Draw();
        const double r3 = Draw();
        // Each extent is a full width centred on the centre: a draw of 0.75 with extent 4 gives 3
        // - 2 = 1.
        const double u0 = r3 * mExtents.x - mExtents.x * 0.5;
        const double u1 = r2 * mExtents.y - mExtents.y * 0.5;
        const double u2 = r1 * mExtents.z - mExtents.z * 0.5;
        particle->PlaceAt(mCenter + mAxis0 * u0 + mAxis1 * u1 + mAxis2 * u2);
    }
    // Fewer than the count are returned when the free particles run out.
    return placed;
}

int CubeEmitter::Emit()
{
    ParticleEmitter::Emit();
    // Emit asks for one fixed system step's worth of particles.
    return Place(TakeCount(ParticleSystem::STEP, true));
}

int CubeEmitter::Update(double time)
{
    // A refused base update places nothing and returns 0.
    return ParticleEmitter::Update(time) ? Place(TakeCount(mElapsed, true)) : 0;
}

int CubeEmitter::GetMemorySize() const
{
    // 120 is five vectors of three doubles.
    return ParticleEmitter::GetMemorySize() + 120;
}

void CubeEmitter::Load(Stream& stream, LinkRecord& record)
{
    ParticleEmitter::Load(stream, record);
    for (Vector3d* vector : {&mCenter, &mAxis0, &mAxis1, &mAxis2, &mExtents})
    {
        StreamReadVector3d(stream, *vector);
    }
}

void CubeEmitter::Save(Stream& stream) const
{
    ParticleEmitter::Save(stream);
    for (const Vector3d* vector : {&mCenter, &mAxis0, &mAxis1, &mAxis2, &mExtents})
    {
        StreamWriteVector3d(stream, *vector);
    }
}

int CubeEmitter::GetDiskSize(const StreamVersion& version) const
{
    return ParticleEmitter::GetDiskSize(version) + 120;
}

}
