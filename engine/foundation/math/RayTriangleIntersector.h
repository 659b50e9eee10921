#pragma once

#include "foundation/math/Intersector.h"
#include "foundation/math/Ray3f.h"
#include "foundation/math/Triangle3f.h"

namespace Wm3
{

// Whether a ray meets a triangle, from either side; a ray in the triangle's plane
// (|direction . normal| <= 1e-6) never does, one through a vertex or an edge does.
// Find also gives the ray parameter t and the barycentric coordinates of the point
// V0 b0 + V1 b1 + V2 b2 = origin + t direction.
class RayTriangleIntersector : public Intersector
{
public:
    RayTriangleIntersector(const Ray3f& ray, const Triangle3f& triangle);

    bool Test() override;
    bool Find() override;

    float GetRayParameter() const { return mRayParameter; }
    float GetBary0() const { return mBary0; }
    float GetBary1() const { return mBary1; }
    float GetBary2() const { return mBary2; }

private:
    // The scaled quantities of the test: false when the ray misses. t = qdn / ddn,
    // b1 = b1n / ddn, b2 = b2n / ddn.
    bool Solve(float& ddn, float& b1n, float& b2n, float& qdn) const;

    const Ray3f& mRay;
    const Triangle3f& mTriangle;
    float mRayParameter = 0.0f;
    float mBary0 = 0.0f;
    float mBary1 = 0.0f;
    float mBary2 = 0.0f;
};

}
