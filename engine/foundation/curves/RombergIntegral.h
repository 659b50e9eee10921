#pragma once

namespace Wm3
{

// Orders above this would evaluate the function more than a million times.
constexpr int MAX_ROMBERG_ORDER = 20;

// The integral of function over [a, b] by Romberg's method: order trapezoid rules,
// each with twice the intervals of the one before (2^(order - 1) + 1 evaluations
// in all), refined by Richardson extrapolation; order 1 is the trapezoid rule
// itself. An order outside 1 .. MAX_ROMBERG_ORDER evaluates nothing and answers
// NaN; a NaN bound or function value gives NaN.
template <class Real>
Real RombergIntegral(int order, Real a, Real b, Real (*function)(Real x, void* data), void* data);

extern template float RombergIntegral(int, float, float, float (*)(float, void*), void*);
extern template double RombergIntegral(int, double, double, double (*)(double, void*), void*);

}
