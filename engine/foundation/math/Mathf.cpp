/*
 * Scalar helpers whose arguments are clamped instead of leaving the domain of the inverse
 * trigonometric functions.
 */
#include "foundation/math/Mathf.h"

#include <cmath>

namespace Wm3
{

float SafeACos(float x)
{
    if (x <= -1.0f)
    {
        return Mathf::PI;
    }
    if (x >= 1.0f)
    {
        return 0.0f;
    }
    // Inside (-1, 1), sqrt(1 - x*x) is the sine, so atan2 gives the angle in [0, PI].
    return std::atan2(std::sqrt(1.0f - x * x), x);
}

float SafeASin(float x)
{
    if (x <= -1.0f)
    {
        return -Mathf::HALF_PI;
    }
    if (x >= 1.0f)
    {
        return Mathf::HALF_PI;
    }
    return std::atan2(x, std::sqrt(1.0f - x * x));
}

float LinearStep(float low, float value, float high)
{
    // Avoids dividing by zero: LinearStep(2, 2, 2) is 1, while LinearStep(2, 1.9, 2) is 0.
    if (low == high)
    {
        return high <= value ? 1.0f : 0.0f;
    }
    if (value < low)
    {
        return 0.0f;
    }
    if (value > high)
    {
        return 1.0f;
    }
    return (value - low) / (high - low);
}

}
