#pragma once

namespace Wm3
{

// One bone's share of a skinned vertex: the bone's index among the skinning data's
// bones and its weight.
struct BoneWeight
{
    int mBone = 0;
    double mWeight = 0.0;
};

}
