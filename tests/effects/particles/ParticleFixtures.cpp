/*
 * Shared helpers for the particle tests: one builds a decal mesh whose per-instance arrays are
 * zeroed and sized for the pool, one is a collider that always hits a horizontal plane, and one
 * precomputes random draws without disturbing the generator's sequence.
 */
#include "ParticleFixtures.h"

#include "foundation/math/Random.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"

using namespace Wm3;

namespace ParticleTest
{

// Every array gets `capacity` zero-initialised entries: instance slots 0, 2 and 3, plus the second
// vectors, sizes and tiles.
SmartPointer<DecalInstanceMesh> MakeMesh(int capacity, int frameCount)
{
    SmartPointer<DecalInstanceMesh> mesh(new DecalInstanceMesh);
    mesh->SetName("mesh");
    mesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(capacity, new Vector3f[capacity](), 1)));
    mesh->SetInstanceArray(2, SmartPointer<FloatArray>(new FloatArray(capacity, new float[capacity]{}, 1)));
    mesh->SetInstanceArray(3, SmartPointer<FloatArray>(new FloatArray(capacity, new float[capacity]{}, 1)));
    mesh->mSecondVectors = new Vector3fArray(capacity, new Vector3f[capacity](), 1);
    mesh->mSizes = new FloatArray(capacity, new float[capacity]{}, 1);
    mesh->mTiles = new IntArray(capacity, new int[capacity]{}, 1);
    mesh->mFrameCount = frameCount;
    return mesh;
}

// Records the call count, parameter, flags and filter for tests to check. It reports a hit at the
// ray origin's x and z with y set to mHeight, copies mNormal into the hit and returns true on
// every call.
bool PlaneCollider::CastRay(Hit& hit, const float origin[3], const float*, float, int filter)
{
    ++mCalls;
    mLastParameter = hit.mParameter;
    mLastFlags = hit.mFlags;
    mLastFilter = filter;
    hit.mPoint[0] = origin[0];
    hit.mPoint[1] = mHeight;
    hit.mPoint[2] = origin[2];
    for (int i = 0; i < 3; ++i)
    {
        hit.mNormal[i] = mNormal[i];
    }
    return true;
}

// Returns each NextRandom value divided by 32767, then reseeds, so the code under test draws the
// same values in the same order; for example, Draws(12345, 9)[0] is the first value Emit will use.
std::vector<double> Draws(std::uint32_t seed, int count)
{
    SeedRandom(seed);
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
    {
        values.push_back(NextRandom() / 32767.0);
    }
    SeedRandom(seed);
    return values;
}

}
