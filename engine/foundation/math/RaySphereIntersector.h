#pragma once

#include "foundation/math/Intersector.h"
#include "foundation/math/Ray3f.h"
#include "foundation/math/Sphere3f.h"

namespace Wm3
{

// Whether a ray with a unit direction meets a sphere; a ray that starts inside or
// on the sphere always does, and Find then gives only the exit point. Otherwise
// Find gives the entry and exit points, or the one point where the ray touches.
class RaySphereIntersector : public Intersector
{
public:
    RaySphereIntersector(const Ray3f& ray, const Sphere3f& sphere);

    bool Test() override;
    bool Find() override;

    // 0, 1 or 2 after Find.
    int GetQuantity() const { return mQuantity; }
    const Vector3f& GetPoint(int i) const { return mPoint[i]; }
    float GetRayParameter(int i) const { return mRayParameter[i]; }

private:
    const Ray3f& mRay;
    const Sphere3f& mSphere;
    int mQuantity = 0;
    Vector3f mPoint[2];
    float mRayParameter[2] = {0.0f, 0.0f};
};

}
