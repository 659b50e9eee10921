/*
 * Drives the ad rotation as a two-phase state machine. Update alternates a display phase, which
 * only counts time, with a scroll phase, which calls Scroll to rewrite v of the effect's first
 * coordinate set from the copy SetObject saved. SetObject must run first, because Update does
 * nothing until an effect is handed over.
 */
#include "game/ads/RotationAdController.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/resource/Vector2fArray.h"
#include "scene/geometry/TriMesh.h"
#include "scene/renderer/Effect.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(RotationAdController, Controller, "Wm3.RotationAdController");
WM3_IMPLEMENT_FACTORY(RotationAdController);

RotationAdController::RotationAdController()
    : mSavedUVs(0, 1)
{
}

void RotationAdController::SetObject(SceneObject* object)
{
    if (!object)
    {
        mEffect = nullptr;
        mSavedUVs.SetMaxQuantity(0, false);
        return;
    }
    auto* mesh = DynamicCast<TriMesh>(object);
    if (!mesh)
    {
        LogError("Rotation Ad Controller can only be set to TriMeshs.");
        return;
    }
    // Checked before anything changes, so that a refusal keeps the effect whose
    // coordinates were saved.
    Effect* effect = mesh->GetEffect(0);
    const Vector2fArray* firstUVs = effect && effect->mUVs.GetQuantity() > 0 ? effect->mUVs[0].Get() : nullptr;
    if (!firstUVs)
    {
        LogError("Rotation Ad Controller needs at least 1 uvset.");
        return;
    }
    for (int i = 0; i < effect->mUVs.GetQuantity(); ++i)
    {
        if (effect->mUVs[i])
        {
            effect->mUVs[i]->SetUsage(0);
        }
    }
    mEffect = effect;
    mSavedUVs.Assign(firstUVs->GetData(), firstUVs->GetQuantity());
}

bool RotationAdController::Update(double applicationTime)
{
    if (!mEffect)
    {
        return true;
    }
    const double frameTime = mLastTime >= 0.0 ? applicationTime - mLastTime : 0.0;
    mLastTime = applicationTime;
    mElapsed += static_cast<float>(frameTime);
    if (!mScrolling)
    {
        // The display phase ends once the elapsed time reaches the display time. Any time past
        // that point is dropped, not carried into the scroll.
        if (mDisplayTime <= mElapsed)
        {
            mElapsed = 0.0f;
            mScrolling = true;
        }
        return true;
    }
    // The clamp keeps a long frame from scrolling past one ad. With the 2 s default, 0.5 s elapsed
    // gives a fraction of 0.25.
    const float fraction = std::min(mElapsed / mTransitionTime, 1.0f);
    Scroll(fraction);
    // The final position is written before the index advances. Index + 1 at fraction 0 gives the
    // same v, so the next scroll starts where this one ended.
    if (fraction >= 1.0f)
    {
        ++mAdIndex;
        mElapsed = 0.0f;
        mScrolling = false;
        if (mAdIndex >= WRAP_COUNT)
        {
            mAdIndex = 0;
        }
    }
    return true;
}

void RotationAdController::Scroll(float fraction)
{
    Vector2fArray* uvs = mEffect->mUVs.GetQuantity() > 0 ? mEffect->mUVs[0].Get() : nullptr;
    if (!uvs)
    {
        return;
    }
    const float step = 1.0f / static_cast<float>(mAdCount);
    // The loop writes only as many coordinates as both the current set and the saved copy hold, so
    // a set resized after SetObject is indexed only within both arrays.
    const int quantity = std::min(uvs->GetQuantity(), mSavedUVs.GetQuantity());
    Vector2f* coordinates = uvs->GetData();
    for (int i = 0; i < quantity; ++i)
    {
        // With 4 ads the step is 0.25. At index 1, saved v 0.5 and fraction 0.5, v becomes 0.25 +
        // 0.125 + 0.125 = 0.5.
        coordinates[i].y = step * static_cast<float>(mAdIndex) + step * mSavedUVs[i].y + step * fraction;
    }
}

bool RotationAdController::SetAdCount(int adCount)
{
    if (adCount < 1)
    {
        LogError("RotationAdController::SetAdCount: %d ads refused, at least 1 needed", adCount);
        return false;
    }
    mAdCount = adCount;
    return true;
}

int RotationAdController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 48;
}

}
