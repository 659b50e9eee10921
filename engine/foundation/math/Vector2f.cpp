/*
 * Single-precision Euclidean length of a two-component vector.
 */
#include "foundation/math/Vector2f.h"

#include <cmath>

namespace Wm3
{

float Vector2f::Length() const
{
    return std::sqrt(x * x + y * y);
}

}
