/*
 * Sets and compares three-float colours. Equality is exact float comparison per component, so a
 * NaN component never compares equal.
 */
#include "foundation/math/ColorRGB.h"

namespace Wm3
{

void ColorRGB::Set(float red, float green, float blue)
{
    r = red;
    g = green;
    b = blue;
}

bool ColorRGB::operator==(const ColorRGB& other) const
{
    return r == other.r && g == other.g && b == other.b;
}

}
