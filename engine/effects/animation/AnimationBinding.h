#pragma once

namespace Wm3
{

// Which track of an animation drives which target of a mixer: an index into the
// mixer's targets and one into the animation's tracks.
struct AnimationBinding
{
    int mTarget = 0;
    int mTrack = 0;
};

}
