#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Vector2f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class Effect;

// Rotates the ads stacked vertically in a mesh's texture: shows one for the
// display time, then scrolls the first coordinate set of the mesh's first effect
// by one ad's height (1 / ad count of the texture) over the transition time, and
// so on; after 16 scrolls, whatever the ad count, the first ad shows again. The
// controller keeps the coordinates as they were when the mesh was set and writes
// each scrolled v from them; u stays.
//
// Record: Controller's; nothing of the rotation is saved, and the controlled
// object is not kept (SetObject takes the effect instead).
class RotationAdController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // One ad, shown 5 s, scrolled away in 2 s.
    RotationAdController();

    // Null releases the effect and the saved coordinates. A TriMesh whose first
    // effect has a first coordinate set gives the controller that effect: every
    // coordinate set of the effect gets usage 0 (the renderer keeps no copy of
    // what changes) and the first one is saved. Anything else is refused with
    // "Rotation Ad Controller can only be set to TriMeshs." (not a TriMesh) or
    // "Rotation Ad Controller needs at least 1 uvset." at error level, keeping the
    // effect and coordinates the controller had.
    void SetObject(SceneObject* object) override;
    // Advances the phase by the time since the previous update (none at the first);
    // while scrolling writes the coordinates. Before a mesh is set nothing changes,
    // the times included. Always true.
    bool Update(double applicationTime) override;

    int GetAdCount() const { return mAdCount; }
    // False, with a line, for a count below 1.
    [[nodiscard]] bool SetAdCount(int adCount);
    float GetDisplayTime() const { return mDisplayTime; }
    void SetDisplayTime(float seconds) { mDisplayTime = seconds; }
    float GetTransitionTime() const { return mTransitionTime; }
    int GetAdIndex() const { return mAdIndex; }
    bool IsScrolling() const { return mScrolling; }
    Effect* GetEffect() const { return mEffect; }

    // Controller's + 48.
    int GetMemorySize() const override;

    static constexpr int WRAP_COUNT = 16;

private:
    // Writes v of the first coordinate set from the saved coordinates, at most as
    // many as were saved.
    void Scroll(float fraction);

    bool mScrolling = false;
    int mAdCount = 1;
    float mTransitionTime = 2.0f;
    float mDisplayTime = 5.0f;
    // Negative before the first update.
    double mLastTime = -1.0;
    // Seconds in the current phase.
    float mElapsed = 0.0f;
    int mAdIndex = 0;
    Array<Vector2f> mSavedUVs;
    SmartPointer<Effect> mEffect;
};

}

WM3_REGISTER_CLASS(Wm3::RotationAdController);
