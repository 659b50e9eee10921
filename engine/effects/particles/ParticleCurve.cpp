/*
 * Evaluates a piecewise-linear curve: values clamp to the end keys, and between them the pair of
 * keys around x is found by scanning down from the last segment.
 */
#include "effects/particles/ParticleCurve.h"

namespace Wm3
{

ParticleCurve::ParticleCurve() : mKeys{Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f)} {}

void ParticleCurve::AddKey(float key, float value)
{
    // Keys are appended as given; Evaluate relies on them ascending.
    mKeys.emplace_back(key, value);
}

float ParticleCurve::Evaluate(double x) const
{
    if (mKeys.empty())
    {
        return 1.0f;
    }
    const int last = static_cast<int>(mKeys.size()) - 1;
    if (x >= mKeys[last].x)
    {
        return mKeys[last].y;
    }
    if (x < mKeys[0].x)
    {
        return mKeys[0].y;
    }
    int n = last - 1;
    while (n > 0 && mKeys[n].x > x)
    {
        --n;
    }
    const double t = (x - mKeys[n].x) / (mKeys[n + 1].x - mKeys[n].x);
    return static_cast<float>(mKeys[n].y * (1.0 - t) + mKeys[n + 1].y * t);
}

float ParticleCurve::GetFirstValue() const
{
    return mKeys.empty() ? 1.0f : mKeys[0].y;
}

}
