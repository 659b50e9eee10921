/*
 * Keeps particles standing on the ground around a moving target, in two square windows of grid
 * cells placed ahead of the target's facing. The scatter window holds several particles per cell;
 * the single window holds one particle per cell, sized to the cell. Emit finds the window centres.
 * On each move UpdateGrids clears and refills only the cells that entered a window, then sets
 * every windowed particle's alpha from its distance to the target. Both grids are rings indexed by
 * FloorMod, so a cell that enters reuses the storage of one that left. Density comes from an
 * optional map, ground height from the first collider.
 */
#include "effects/particles/StaticParticleEmitter.h"

#include "effects/particles/ParticleCollider.h"
#include "effects/particles/ParticleDensityMap.h"
#include "effects/particles/ParticleSystem.h"
#include "scene/graph/Spatial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(StaticParticleEmitter, ParticleEmitter, "Wm3.StaticParticleEmitter");
WM3_IMPLEMENT_FACTORY(StaticParticleEmitter);

namespace
{

int FloorMod(int value, int size)
{
    // E.g. FloorMod(-1, 5): -1 % 5 is -1, so the answer is 4.
    const int r = value % size;
    return r < 0 ? r + size : r;
}

// The cell of a coordinate, truncated toward zero (the centre cell of a window
// straddling 0 is kept so), within a range where window arithmetic cannot overflow.
int CellOf(float coordinate, float cellSize)
{
    // The clamp keeps a cell plus or minus the window half-width inside int; NaN maps to cell 0.
    const double cell = std::trunc(static_cast<double>(coordinate) / cellSize);
    return std::isnan(cell) ? 0 : static_cast<int>(std::clamp(cell, -1.0e8, 1.0e8));
}

}

StaticParticleEmitter::StaticParticleEmitter()
{
    // E.g. scatter size 5 and cell size 10 give a scatter lead of (2 - 1) * 10 = 10, a far fade of
    // 40 and a near fade of 30.
    const float n = static_cast<float>(mScatterGridSize);
    const float big = static_cast<float>(mSingleGridSize);
    mScatterLead = ((n - 1.0f) * 0.5f - 1.0f) * mCellSize;
    mSingleLead = (big * 0.5f - 1.0f) * mCellSize;
    mFadeFar = (n - (n - 1.0f) / 2.0f + 1.0f) * mCellSize;
    mFadeNear = (n - (n - 1.0f) / 2.0f) * mCellSize;
    // Odd storage equal to the single window's width of 2 * (size / 2) + 1 cells, so no two cells
    // of one window share a ring slot.
    mSingleStorage = 2 * (mSingleGridSize / 2) + 1;
    // The scatter window spans 2 * ((n - 1) / 2) + 1 cells, never more than n, so it fits the
    // n-square ring too.
    mScatterGrid.resize(mScatterGridSize * mScatterGridSize);
    mSingleGrid.resize(mSingleStorage * mSingleStorage);
}

StaticParticleEmitter::~StaticParticleEmitter() = default;

void StaticParticleEmitter::SetTarget(Spatial* target)
{
    mTarget = target;
}

StaticParticleEmitter::ScatterCell& StaticParticleEmitter::Scatter(int x, int z)
{
    // Any integer cell maps into the grid: the row comes from x, the column from z.
    return mScatterGrid[FloorMod(x, mScatterGridSize) * mScatterGridSize + FloorMod(z, mScatterGridSize)];
}

const StaticParticleEmitter::ScatterCell& StaticParticleEmitter::Scatter(int x, int z) const
{
    return mScatterGrid[FloorMod(x, mScatterGridSize) * mScatterGridSize + FloorMod(z, mScatterGridSize)];
}

StaticParticleEmitter::SingleCell& StaticParticleEmitter::Single(int x, int z)
{
    return mSingleGrid[FloorMod(x, mSingleStorage) * mSingleStorage + FloorMod(z, mSingleStorage)];
}

const StaticParticleEmitter::SingleCell& StaticParticleEmitter::Single(int x, int z) const
{
    return mSingleGrid[FloorMod(x, mSingleStorage) * mSingleStorage + FloorMod(z, mSingleStorage)];
}

std::vector<int> StaticParticleEmitter::GetScatterParticles(int x, int z) const
{
    const ScatterCell& cell = Scatter(x, z);
    // A copy of the cell's particle indices.
    return std::vector<int>(cell.mParticles, cell.mParticles + cell.mCount);
}

float StaticParticleEmitter::GetScatterFactor(int x, int z) const
{
    return Scatter(x, z).mFactor;
}

int StaticParticleEmitter::GetSingleParticle(int x, int z) const
{
    return Single(x, z).mParticle;
}

void StaticParticleEmitter::ForgetParticles()
{
    // With the centres dropped, the next UpdateGrids refills both whole windows.
    std::fill(mScatterGrid.begin(), mScatterGrid.end(), ScatterCell());
    std::fill(mSingleGrid.begin(), mSingleGrid.end(), SingleCell());
    mHasScatterCentre = false;
    mHasSingleCentre = false;
}

Vector3f StaticParticleEmitter::GetTargetTranslation() const
{
    // Dereferences the target, which Emit checks before reaching here.
    return mTarget->mWorld.GetTranslate();
}

int StaticParticleEmitter::Emit()
{
    if (!mTarget)
    {
        return 0;
    }
    const Matrix3f& rotation = mTarget->mWorld.GetRotate();
    // The target's facing, from its rotation's third column, flattened onto the ground plane.
    Vector3f forward(rotation(0, 2), 0.0f, rotation(2, 2));
    forward.Normalize();
    const Vector3f p = GetTargetTranslation();
    // The scatter window is centred the scatter lead ahead of the target, the single window the
    // single lead ahead.
    return UpdateGrids(p.x + forward.x * mScatterLead, p.z + forward.z * mScatterLead,
        p.x + forward.x * mSingleLead, p.z + forward.z * mSingleLead);
}

int StaticParticleEmitter::UpdateGrids(float sx, float sz, float gx, float gz)
{
    if (!GetEmittingSystem())
    {
        return 0;
    }
    // Net change in live particles: fills add to it, clears subtract.
    int change = 0;
    const int h = (mScatterGridSize - 1) / 2;
    const int cx = CellOf(sx, mCellSize);
    const int cz = CellOf(sz, mCellSize);
    // Without a previous centre, every cell of the window counts as new.
    const bool scatterMoved = !mHasScatterCentre || cx != mScatterCentre[0] || cz != mScatterCentre[1];
    for (int z = cz - h; scatterMoved && z <= cz + h; ++z)
    {
        for (int x = cx - h; x <= cx + h; ++x)
        {
            // Cells also inside the previous window keep their particles; e.g. h = 2 and a move
            // from centre 0 to 1 refill only column x = 3, which reuses the ring slot of x = -2.
            if (mHasScatterCentre && std::abs(x - mScatterCentre[0]) <= h && std::abs(z - mScatterCentre[1]) <= h)
            {
                continue;
            }
            ScatterCell& cell = Scatter(x, z);
            change += ClearScatterCell(cell);
            // The cell corner is the cell index times the cell size.
            change += FillScatterCell(cell, static_cast<float>(x) * mCellSize, static_cast<float>(z) * mCellSize);
        }
    }
    const int big = mSingleGridSize / 2;
    const int gcx = CellOf(gx, mCellSize);
    const int gcz = CellOf(gz, mCellSize);
    const bool singleMoved = !mHasSingleCentre || gcx != mSingleCentre[0] || gcz != mSingleCentre[1];
    for (int z = gcz - big; singleMoved && z <= gcz + big; ++z)
    {
        for (int x = gcx - big; x <= gcx + big; ++x)
        {
            if (mHasSingleCentre && std::abs(x - mSingleCentre[0]) <= big && std::abs(z - mSingleCentre[1]) <= big)
            {
                continue;
            }
            change += ClearSingleCell(Single(x, z));
            change += FillSingleCell(x, z);
        }
    }
    mHasScatterCentre = true;
    mScatterCentre[0] = cx;
    mScatterCentre[1] = cz;
    mHasSingleCentre = true;
    mSingleCentre[0] = gcx;
    mSingleCentre[1] = gcz;
    // Alphas are refreshed over the whole window on every call, since the target also moves within
    // a cell.
    for (int z = cz - h; z <= cz + h; ++z)
    {
        for (int x = cx - h; x <= cx + h; ++x)
        {
            SetScatterCellAlpha(Scatter(x, z),
                ScatterWeight(static_cast<float>(x) * mCellSize, static_cast<float>(z) * mCellSize));
        }
    }
    for (int z = gcz - big; z <= gcz + big; ++z)
    {
        for (int x = gcx - big; x <= gcx + big; ++x)
        {
            UpdateSingleCellAlpha(Single(x, z));
        }
    }
    return change;
}

int StaticParticleEmitter::FindFreeSlot()
{
    std::vector<Particle>& particles = GetParticleSystem()->GetParticles();
    const int size = static_cast<int>(particles.size());
    if (size == 0)
    {
        return -1;
    }
    // The pool can shrink after SetObject, so the cursor is pulled back into range.
    mCursor = std::clamp(mCursor, 0, size - 1);
    const int stop = mCursor - 1 < 0 ? size - 1 : mCursor - 1;
    // Scans circularly from the cursor, which stays on the slot found, so the next search starts
    // there; -1 once the scan comes round to the slot before the start.
    while (particles[mCursor].mAlive)
    {
        mCursor = mCursor + 1 == size ? 0 : mCursor + 1;
        if (mCursor == stop)
        {
            return -1;
        }
    }
    return mCursor;
}

int StaticParticleEmitter::SampleDensity(float x, float z) const
{
    // Without a density map, every point has full density 255.
    return mDensityMap ? std::clamp(mDensityMap->Sample(x, z, 0), 0, 255) : 255;
}

bool StaticParticleEmitter::CastDown(float x, float z, float& groundY) const
{
    ParticleCollider::Hit hit;
    // Casts from height 10000 straight down over 20000 units; callers check that a collider
    // exists.
    const float origin[3] = {x, 10000.0f, z};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    if (!mColliders.front()->CastRay(hit, origin, down, 20000.0f, -1))
    {
        return false;
    }
    groundY = hit.mPoint[1];
    return true;
}

int StaticParticleEmitter::FillScatterCell(ScatterCell& cell, float cornerX, float cornerZ)
{
    const int density = SampleDensity(cornerX + mCellSize / 2.0f, cornerZ + mCellSize / 2.0f);
    if (density == 0)
    {
        return 0;
    }
    const float share = static_cast<float>(density) / 255.0f;
    // E.g. density 255 wants 10 particles, 128 wants 6, and 1 still wants 2.
    int wanted = static_cast<int>(share * 7.5f + 2.5f);
    const float baseSize = GetSizeCurve().Evaluate(0.0);
    std::vector<Particle>& particles = GetParticleSystem()->GetParticles();
    int placed = 0;
    while (placed < wanted)
    {
        const int index = FindFreeSlot();
        if (index < 0)
        {
            break;
        }
        const float x = cornerX + static_cast<float>(Draw()) * mCellSize;
        const float z = cornerZ + static_cast<float>(Draw()) * mCellSize;
        // Height 50 when there are no colliders.
        float y = 50.0f;
        if (!mColliders.empty())
        {
            float ground = 0.0f;
            if (!CastDown(x, z, ground))
            {
                // A missed cast lowers the count wanted, so the loop still ends.
                --wanted;
                continue;
            }
            // Raised above the ground by 0.3 of the size curve's value at 0.
            y = baseSize * 0.3f + ground;
        }
        Particle& particle = particles[index];
        InitParticle(particle);
        particle.PlaceAt(Vector3d(x, y, z));
        cell.mParticles[placed++] = index;
    }
    cell.mCount = placed;
    // Kept between 0 and the single alpha; SetScatterCellAlpha uses it as this cell's alpha
    // factor.
    cell.mFactor = std::clamp(share, 0.0f, mSingleAlpha);
    return placed;
}

int StaticParticleEmitter::ClearScatterCell(ScatterCell& cell)
{
    std::vector<Particle>& particles = GetParticleSystem()->GetParticles();
    for (int i = 0; i < cell.mCount; ++i)
    {
        if (cell.mParticles[i] < static_cast<int>(particles.size()))
        {
            particles[cell.mParticles[i]].mAlive = false;
        }
    }
    // Returned negative for UpdateGrids' net change.
    const int cleared = cell.mCount;
    cell.mCount = 0;
    return -cleared;
}

float StaticParticleEmitter::ScatterWeight(float cornerX, float cornerZ) const
{
    const Vector3f p = GetTargetTranslation();
    const float dx = p.x - (cornerX + mCellSize / 2.0f);
    const float dz = p.z - (cornerZ + mCellSize / 2.0f);
    // Horizontal distance from the target to the cell centre.
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance > mFadeFar)
    {
        return 0.0f;
    }
    if (distance < mFadeNear)
    {
        return 1.0f;
    }
    // Linear between the fade distances; e.g. near 30, far 40 and distance 35 give 0.5.
    return (mFadeFar - distance) / (mFadeFar - mFadeNear);
}

void StaticParticleEmitter::SetScatterCellAlpha(ScatterCell& cell, float weight)
{
    std::vector<Particle>& particles = GetParticleSystem()->GetParticles();
    for (int i = 0; i < cell.mCount; ++i)
    {
        if (cell.mParticles[i] < static_cast<int>(particles.size()))
        {
            // E.g. weight 1 and factor 0.5 give an alpha scale of 0.3.
            particles[cell.mParticles[i]].mAlphaScale = weight * cell.mFactor * 0.6f;
        }
    }
}

int StaticParticleEmitter::FillSingleCell(int x, int z)
{
    SingleCell& cell = Single(x, z);
    const float centreX = static_cast<float>(x) * mCellSize + mCellSize / 2.0f;
    const float centreZ = static_cast<float>(z) * mCellSize + mCellSize / 2.0f;
    // Marked empty first, so every early return leaves the cell empty; a slot found but not used
    // is never initialised, so a later search can pick it again.
    cell.mParticle = -1;
    const int index = FindFreeSlot();
    if (index < 0)
    {
        return 0;
    }
    float y = 0.0f;
    if (!mColliders.empty())
    {
        float ground = 0.0f;
        if (!CastDown(centreX, centreZ, ground))
        {
            return 0;
        }
        // Raised above the ground by 0.3 of the cell size, which is also the size scale set below.
        y = mCellSize * 0.3f + ground;
    }
    const int density = SampleDensity(centreX, centreZ);
    if (density == 0)
    {
        return 0;
    }
    Particle& particle = GetParticleSystem()->GetParticles()[index];
    InitParticle(particle);
    particle.PlaceAt(Vector3d(centreX, y, centreZ));
    particle.mSizeScale = mCellSize;
    cell.mParticle = index;
    // E.g. density 255 gives the single alpha itself.
    cell.mAlpha = mSingleAlpha * static_cast<float>(density) / 255.0f;
    // Replaced by UpdateSingleCellAlpha, which UpdateGrids runs over the window after the fills.
    particle.mAlphaScale = 1.0;
    return 1;
}

int StaticParticleEmitter::ClearSingleCell(SingleCell& cell)
{
    if (cell.mParticle < 0)
    {
        return 0;
    }
    std::vector<Particle>& particles = GetParticleSystem()->GetParticles();
    if (cell.mParticle < static_cast<int>(particles.size()))
    {
        particles[cell.mParticle].mAlive = false;
    }
    cell.mParticle = -1;
    // Returned for UpdateGrids' net change; an empty cell returns 0 above.
    return -1;
}

void StaticParticleEmitter::UpdateSingleCellAlpha(SingleCell& cell)
{
    std::vector<Particle>& particles = GetParticleSystem()->GetParticles();
    if (cell.mParticle < 0 || cell.mParticle >= static_cast<int>(particles.size()))
    {
        return;
    }
    Particle& particle = particles[cell.mParticle];
    const Vector3f t = GetTargetTranslation();
    const Vector3d offset = particle.mPosition - Vector3d(t.x, t.y, t.z);
    // Full 3D distance to the particle, unlike the scatter weight's horizontal distance to the
    // cell centre.
    const double distance = offset.Length();
    if (distance >= mFadeFar)
    {
        // The reverse of the scatter ramp: singles are hidden near the target and reach full cell
        // alpha where the scatter particles have faded out.
        particle.mAlphaScale = cell.mAlpha;
    }
    else if (distance < mFadeNear)
    {
        particle.mAlphaScale = 0.0;
    }
    else
    {
        // E.g. near 30, far 40 and distance 35 give half the cell alpha.
        particle.mAlphaScale = (1.0 - (mFadeFar - distance) / (mFadeFar - mFadeNear)) * cell.mAlpha;
    }
}

int StaticParticleEmitter::GetMemorySize() const
{
    return ParticleEmitter::GetMemorySize() + 124;
}

std::int64_t StaticParticleEmitter::GetFixedMemory() const
{
    // The capacity, not the size, of both grids, in bytes.
    const std::size_t grids =
        mScatterGrid.capacity() * sizeof(ScatterCell) + mSingleGrid.capacity() * sizeof(SingleCell);
    return ParticleEmitter::GetFixedMemory() + static_cast<std::int64_t>(grids);
}

}
