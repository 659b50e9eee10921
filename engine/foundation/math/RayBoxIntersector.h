#pragma once

#include "foundation/math/Box3f.h"
#include "foundation/math/Intersector.h"
#include "foundation/math/Ray3f.h"

namespace Wm3
{

// Whether a ray meets an oriented box: Test by separating axes, Find by clipping
// the ray against the box's slabs, which gives the segment of the ray inside the
// solid box (one point when it only touches; a ray that starts inside begins at
// its origin).
class RayBoxIntersector : public Intersector
{
public:
    RayBoxIntersector(const Ray3f& ray, const Box3f& box);

    bool Test() override;
    bool Find() override;

    // 0, 1 or 2 points after Find, also given as the intersection type.
    int GetQuantity() const { return mQuantity; }
    const Vector3f& GetPoint(int i) const { return mPoint[i]; }

private:
    const Ray3f& mRay;
    const Box3f& mBox;
    int mQuantity = 0;
    Vector3f mPoint[2];
};

}
