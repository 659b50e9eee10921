/*
 * Integrates a callback over an interval by Romberg's method, keeping only two rows of the table
 * at a time.
 */
#include "foundation/curves/RombergIntegral.h"

#include <limits>
#include <vector>

namespace Wm3
{

template <class Real>
Real RombergIntegral(int order, Real a, Real b, Real (*function)(Real x, void* data), void* data)
{
    if (order < 1 || order > MAX_ROMBERG_ORDER)
    {
        return std::numeric_limits<Real>::quiet_NaN();
    }
    // Two rows of the Romberg table in one block: the previous row and the new one.
    std::vector<Real> table(2 * static_cast<std::size_t>(order));
    Real* previous = table.data();
    Real* current = previous + order;

    Real h = b - a;
    previous[0] = Real(0.5) * h * (function(a, data) + function(b, data));
    // Each pass evaluates the midpoints of the last pass's intervals: points doubles and h halves,
    // so pass i adds 2^(i - 2) points and reuses the earlier sum.
    for (int i = 2, points = 1; i <= order; ++i, points *= 2)
    {
        Real sum = Real(0);
        for (int j = 1; j <= points; ++j)
        {
            sum += function(a + h * (j - Real(0.5)), data);
        }
        current[0] = Real(0.5) * (previous[0] + h * sum);
        Real power = Real(4);
        for (int k = 1; k < i; ++k, power *= Real(4))
        {
            // Column k cancels one more even power of h; at order 2, (4 T1 - T0) / 3 is Simpson's
            // rule.
            current[k] = (power * current[k - 1] - previous[k - 1]) / (power - Real(1));
        }
        for (int k = 0; k < i; ++k)
        {
            previous[k] = current[k];
        }
        h *= Real(0.5);
    }
    return previous[order - 1];
}

template float RombergIntegral(int, float, float, float (*)(float, void*), void*);
template double RombergIntegral(int, double, double, double (*)(double, void*), void*);

}
