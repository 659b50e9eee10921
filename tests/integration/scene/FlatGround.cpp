/*
 * Intersects particle rays with the ground plane y = 0.
 */
#include "FlatGround.h"

namespace WholeScene
{

bool FlatGround::CastRay(Hit& hit, const float origin[3], const float direction[3], float maxDistance, int)
{
    // Only rays heading down from at or above the ground can hit; the negated comparisons also
    // reject NaN.
    if (!(direction[1] < 0.0f) || !(origin[1] >= 0.0f))
    {
        return false;
    }
    // Distance in multiples of direction: origin y 2 with direction y -0.5 gives 4, checked
    // against maxDistance.
    const float distance = origin[1] / -direction[1];
    if (distance > maxDistance)
    {
        return false;
    }
    hit.mPoint[0] = origin[0] + distance * direction[0];
    hit.mPoint[1] = 0.0f;
    hit.mPoint[2] = origin[2] + distance * direction[2];
    hit.mNormal[0] = 0.0f;
    hit.mNormal[1] = 1.0f;
    hit.mNormal[2] = 0.0f;
    return true;
}

}
