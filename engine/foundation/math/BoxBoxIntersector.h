#pragma once

#include "foundation/math/Box3f.h"
#include "foundation/math/Intersector.h"

namespace Wm3
{

// Whether two oriented boxes overlap, by the separating-axis test over their face
// axes and, unless two axes are parallel beyond PARALLEL_CUTOFF, the nine cross
// products of their axes. Boxes that touch overlap.
class BoxBoxIntersector : public Intersector
{
public:
    static constexpr float PARALLEL_CUTOFF = 1.0f - 1e-6f;

    BoxBoxIntersector(const Box3f& box0, const Box3f& box1);

    bool Test() override;
    // Whether the boxes meet at some time in [0, tmax]. Equal velocities leave the
    // static test to decide, which then sets the contact time 0; otherwise the
    // contact time is not stored.
    bool TestMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1) override;

private:
    // The axes of the test in their order; false at the first that separates. The
    // check gets the axis's index (0 to 14) and the two boxes' projected intervals
    // as the centre distance and the two radii.
    template <class Check>
    bool TestAxes(const Vector3f& relativeVelocity, Check check) const;

    const Box3f& mBox0;
    const Box3f& mBox1;
};

}
