#pragma once

namespace Wm3
{

// Single-precision constants shared by the math types. Compile-time values, so they
// are valid in every static initializer; PI is the float nearest 4 * atan(1).
class Mathf
{
public:
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float HALF_PI = PI * 0.5f;
    static constexpr float RAD_TO_DEG = 180.0f / PI;
    // Lengths and determinants at or below this count as zero.
    static constexpr float ZERO_TOLERANCE = 1e-6f;
};

// Arc cosine with the argument clamped: PI at or below -1, 0 at or above 1.
float SafeACos(float x);
// Arc sine with the argument clamped: -HALF_PI at or below -1, HALF_PI at or above 1.
float SafeASin(float x);

// 0 below low, 1 above high, linear in between; when low equals high, 1 from high on.
float LinearStep(float low, float value, float high);

}
