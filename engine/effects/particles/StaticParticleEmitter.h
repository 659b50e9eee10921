#pragma once

#include "effects/particles/ParticleEmitter.h"
#include "foundation/math/Vector3f.h"

#include <cstdint>
#include <vector>

namespace Wm3
{

class ParticleCollider;
class ParticleDensityMap;
class Spatial;

// Ground cover that follows a target (usually the camera) on two grids of cells
// placed ahead of it along its view: a near scatter grid of 7 x 7 cells holding 2 to
// 10 particles each by density, faded out between 40 and 50 units from the target,
// and a far single grid of one large particle per cell, faded in there. When the
// target moves to another centre cell, the cells that leave the window are cleared
// and those that enter it filled. The grids follow the target's world translation.
// A cell is addressed by integer coordinates and stored at their floor modulo; the
// single grid stores 31 cells per axis, its whole window. Particles are found with
// a ring cursor over the pool; the first collider sets the ground height.
//
// Its record is the ParticleEmitter record.
class StaticParticleEmitter : public ParticleEmitter
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int SCATTER_CAPACITY = 10;

    StaticParticleEmitter();
    ~StaticParticleEmitter() override;

    virtual void SetTarget(Spatial* target);
    // The net change in live particles; nothing without a target.
    int Emit() override;
    // Every cell empty and no window yet: the next emission fills both windows.
    void ForgetParticles() override;
    Vector3d GetPosition() const override { return Vector3d(); }

    // Not owned.
    void AddCollider(ParticleCollider* collider) { mColliders.push_back(collider); }
    void SetDensityMap(ParticleDensityMap* densityMap) { mDensityMap = densityMap; }

    // Clears and refills the cells that enter the windows around the scatter centre
    // (sx, sz) and the single centre (gx, gz), then fades every cell; answers the
    // net change in live particles. Nothing without a particle system.
    int UpdateGrids(float sx, float sz, float gx, float gz);

    // The pool indices of the scatter cell (x, z); its factor.
    std::vector<int> GetScatterParticles(int x, int z) const;
    float GetScatterFactor(int x, int z) const;
    // The pool index of the single cell (x, z), -1 for none.
    int GetSingleParticle(int x, int z) const;

    // ParticleEmitter's + 124.
    int GetMemorySize() const override;
    // Its two grids (see Object::GetFixedMemory).
    std::int64_t GetFixedMemory() const override;

    float mCellSize = 10.0f;
    float mScatterLead;
    float mSingleLead;
    float mFadeFar;
    float mFadeNear;
    float mSingleAlpha = 0.3f;

private:
    struct ScatterCell
    {
        std::int32_t mParticles[SCATTER_CAPACITY] = {};
        int mCount = 0;
        float mFactor = 1.0f;
    };

    struct SingleCell
    {
        int mParticle = -1;
        float mAlpha = 1.0f;
    };

    ScatterCell& Scatter(int x, int z);
    const ScatterCell& Scatter(int x, int z) const;
    SingleCell& Single(int x, int z);
    const SingleCell& Single(int x, int z) const;

    int FillScatterCell(ScatterCell& cell, float cornerX, float cornerZ);
    int ClearScatterCell(ScatterCell& cell);
    float ScatterWeight(float cornerX, float cornerZ) const;
    void SetScatterCellAlpha(ScatterCell& cell, float weight);
    int FillSingleCell(int x, int z);
    int ClearSingleCell(SingleCell& cell);
    void UpdateSingleCellAlpha(SingleCell& cell);

    // The next dead particle from the ring cursor, -1 when the pool is full.
    int FindFreeSlot();
    // 255 without a map, else the map's value clamped to 0..255.
    int SampleDensity(float x, float z) const;
    // The first collider's ground under (x, z); false on a miss.
    bool CastDown(float x, float z, float& groundY) const;
    Vector3f GetTargetTranslation() const;

    SmartPointer<Spatial> mTarget;
    int mScatterGridSize = 7;
    int mSingleGridSize = 30;
    int mSingleStorage;
    std::vector<ScatterCell> mScatterGrid;
    std::vector<SingleCell> mSingleGrid;
    bool mHasScatterCentre = false;
    int mScatterCentre[2] = {0, 0};
    bool mHasSingleCentre = false;
    int mSingleCentre[2] = {0, 0};
    int mCursor = 0;
    std::vector<ParticleCollider*> mColliders;
    ParticleDensityMap* mDensityMap = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::StaticParticleEmitter);
