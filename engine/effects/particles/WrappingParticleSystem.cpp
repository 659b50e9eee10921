/*
 * Keeps every live particle of a dynamic system inside a box by wrapping each coordinate after the
 * forces run. The box centre follows the mesh's world translation when there is a mesh and
 * otherwise keeps the last centre. The box size is the only field this class adds to the record.
 */
#include "effects/particles/WrappingParticleSystem.h"

#include "foundation/objectfile/StreamElements.h"
#include "scene/geometry/InstanceMesh.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(WrappingParticleSystem, DynamicParticleSystem, "Wm3.WrappingParticleSystem");
WM3_IMPLEMENT_FACTORY(WrappingParticleSystem);

namespace
{

// Whole box lengths truncated toward zero, one more below the low face: -15 in a
// 10-box around 0 goes to 5, the upper face.
double Wrap(double value, double low, double size)
{
    // With low -5 and size 10, 17 gives k = 2 and so -3; exactly 5, the upper face, gives k = 1
    // and so -5, the lower face.
    double k = std::trunc((value - low) / size);
    if (value < low)
    {
        k -= 1.0;
    }
    return value - k * size;
}

}

WrappingParticleSystem::WrappingParticleSystem() = default;

WrappingParticleSystem::~WrappingParticleSystem() = default;

void WrappingParticleSystem::ApplyForces()
{
    DynamicParticleSystem::ApplyForces();
    // Returning here also keeps Wrap from dividing by a zero size.
    if (mWrapSize.x == 0.0 || mWrapSize.y == 0.0 || mWrapSize.z == 0.0)
    {
        return;
    }
    if (const InstanceMesh* mesh = GetMesh())
    {
        const Vector3f& translation = mesh->mWorld.GetTranslate();
        mWrapCenter = Vector3d(translation.x, translation.y, translation.z);
    }
    // The low corner is the centre minus half the size on each axis.
    const Vector3d low = mWrapCenter - mWrapSize * 0.5;
    for (Particle& particle : mParticles)
    {
        if (particle.mAlive)
        {
            particle.mPosition.x = Wrap(particle.mPosition.x, low.x, mWrapSize.x);
            particle.mPosition.y = Wrap(particle.mPosition.y, low.y, mWrapSize.y);
            particle.mPosition.z = Wrap(particle.mPosition.z, low.z, mWrapSize.z);
        }
    }
}

int WrappingParticleSystem::GetMemorySize() const
{
    return DynamicParticleSystem::GetMemorySize() + 48;
}

void WrappingParticleSystem::Load(Stream& stream, LinkRecord& record)
{
    DynamicParticleSystem::Load(stream, record);
    StreamReadVector3d(stream, mWrapSize);
}

void WrappingParticleSystem::Save(Stream& stream) const
{
    DynamicParticleSystem::Save(stream);
    StreamWriteVector3d(stream, mWrapSize);
}

int WrappingParticleSystem::GetDiskSize(const StreamVersion& version) const
{
    // The 24 bytes are the three doubles of the box size; the memory size also counts the unsaved
    // centre.
    return DynamicParticleSystem::GetDiskSize(version) + 24;
}

}
