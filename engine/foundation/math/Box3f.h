#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// An oriented box: centre, three unit axes and the half-extent along each.
class Box3f
{
public:
    // The eight corners C +- e0 a0 +- e1 a1 +- e2 a2, in the order (-,-,-), (+,-,-),
    // (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).
    void ComputeVertices(Vector3f vertices[8]) const;

    Vector3f center;
    Vector3f axis[3];
    float extent[3];
};

static_assert(sizeof(Box3f) == 60);

}
