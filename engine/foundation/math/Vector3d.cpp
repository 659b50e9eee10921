#include "foundation/math/Vector3d.h"

#include <cmath>

namespace Wm3
{

double Vector3d::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

}
