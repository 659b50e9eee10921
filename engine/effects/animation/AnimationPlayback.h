#pragma once

#include "foundation/object/SmartPointer.h"

namespace Wm3
{

class Animation;

// One animation being played by a mixer. A cleared entry has no animation and
// every other field 0 or false.
struct AnimationPlayback
{
    SmartPointer<Animation> mAnimation;
    // Below 0.02 the playback is ignored.
    float mWeight = 0.0f;
    // The application time the playback started at; 0 until its first update.
    double mStartTime = 0.0;
    // Past its end the playback starts again at the next update.
    bool mLoop = false;
    // Local time runs at speed times the application time, plus the offset.
    float mSpeed = 0.0f;
    float mOffset = 0.0f;
    // The local time is the phase times the duration instead of the clock's.
    bool mPhaseLocked = false;
    // Local time over the duration: written by the update unless phase locked.
    float mPhase = 0.0f;
    // Past its end a playback that does not loop leaves the mixer.
    bool mRemoveWhenDone = false;
};

}
