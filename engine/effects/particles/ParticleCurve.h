#pragma once

#include "foundation/math/Vector2f.h"

#include <vector>

namespace Wm3
{

// A piecewise-linear curve of (key, value) pairs with ascending keys.
class ParticleCurve
{
public:
    // Keys (0, 1) and (1, 1).
    ParticleCurve();

    void AddKey(float key, float value);
    void RemoveAll() { mKeys.clear(); }
    // 1 for an empty curve; the first value below the first key, the last at or
    // beyond the last; otherwise linear between the keys around x.
    float Evaluate(double x) const;
    // The first key's value, 1 for an empty curve.
    float GetFirstValue() const;

private:
    std::vector<Vector2f> mKeys;
};

}
