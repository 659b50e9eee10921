#pragma once

#include "effects/particles/ParticleCollider.h"
#include "effects/particles/ParticleDensityMap.h"
#include "effects/particles/ParticleLightSampler.h"
#include "foundation/object/SmartPointer.h"
#include "scene/geometry/DecalInstanceMesh.h"

#include <cstdint>
#include <vector>

namespace ParticleTest
{

// A memory-only decal instance mesh of the capacity with every instance array the
// systems write: positions, lights (third), alphas (fourth), second vectors,
// sizes and tiles.
Wm3::SmartPointer<Wm3::DecalInstanceMesh> MakeMesh(int capacity, int frameCount = 1);

// Ground at the height with the normal, under every ray; the normal need not be
// unit length for the tilted case's purposes but is given so.
class PlaneCollider : public Wm3::ParticleCollider
{
public:
    PlaneCollider(float height, float nx = 0.0f, float ny = 1.0f, float nz = 0.0f)
        : mHeight(height), mNormal{nx, ny, nz}
    {
    }
    bool CastRay(Hit& hit, const float origin[3], const float direction[3], float maxDistance, int filter) override;

    float mHeight;
    float mNormal[3];
    int mCalls = 0;
    // The preset words of the last call and its filter.
    float mLastParameter = 0.0f;
    std::int32_t mLastFlags = -7;
    int mLastFilter = 0;
};

class MissingCollider : public Wm3::ParticleCollider
{
public:
    bool CastRay(Hit&, const float*, const float*, float, int) override { return false; }
};

class ConstantLight : public Wm3::ParticleLightSampler
{
public:
    explicit ConstantLight(int level) : mLevel(level) {}
    int Sample(const float*, int) override { return mLevel; }
    int mLevel;
};

class ConstantDensity : public Wm3::ParticleDensityMap
{
public:
    explicit ConstantDensity(int density) : mDensity(density) {}
    int Sample(float, float, int) override { return mDensity; }
    int mDensity;
};

// The generator's values from a seed, as the emitters draw them (value / 32767).
std::vector<double> Draws(std::uint32_t seed, int count);

}
