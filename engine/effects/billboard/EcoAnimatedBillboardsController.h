#pragma once

#include "foundation/resource/Controller.h"

namespace Wm3
{

// Plays a sprite sheet on a four-vertex billboard: at every update the frame of
// the control time (MaxTime is one pass, from 0; Wrap starts it over) picks a cell
// of the sheet, and the first texture-coordinate set of the billboard's current
// effect is pointed at it, top left, top right, bottom left, bottom right. Cells
// are numbered along a row of mFramesPerColumn cells, then down the rows. The
// fields are the class attributes "mDuration", "mFramesPerColumn",
// "mFramesPerRow", "mTotalFrames" and "mIsPingPongLoop"; the update reads neither
// the duration nor the ping-pong flag, nor the active flag or the last time.
//
// Record: the Controller part.
class EcoAnimatedBillboardsController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    // Wrap over [0, 1].
    EcoAnimatedBillboardsController();

    // False, the coordinates left as they were, after logging (error level) with
    // the object's name "Animated Billboard '%s' is no geometry.", "Animated
    // Billboard '%s' has no UVs." (also without a current effect) or "Animated
    // Billboard '%s' does not have 4 vertices.". A count below 1 counts as 1, and
    // a MaxTime of 0 or less (or a time that is not finite) shows frame 0.
    bool Update(double applicationTime) override;

    double mDuration = 1.0;
    int mFramesPerColumn = 1;
    int mFramesPerRow = 1;
    int mTotalFrames = 1;
    bool mIsPingPongLoop = false;
};

}

WM3_REGISTER_CLASS(Wm3::EcoAnimatedBillboardsController);
