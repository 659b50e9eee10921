#pragma once

#include "foundation/math/Intersector.h"
#include "foundation/math/Sphere3f.h"

namespace Wm3
{

// Whether two spheres meet; touching spheres do. Find gives the circle in which
// their surfaces meet, FindMoving the first time of contact in [0, tmax] and the
// point where they touch then.
class SphereSphereIntersector : public Intersector
{
public:
    // The circle of the surfaces: its plane has the unit normal N (from centre 0
    // towards centre 1) and the in-plane unit axes U and V.
    struct Circle
    {
        Vector3f center;
        Vector3f u;
        Vector3f v;
        Vector3f normal;
        float radius;
    };

    SphereSphereIntersector(const Sphere3f& sphere0, const Sphere3f& sphere1);

    bool Test() override;
    // False also when one sphere lies inside the other without touching it.
    bool Find() override;
    bool TestMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1) override;
    // Spheres that already meet have contact time 0 and the midpoint of their
    // centres as contact point.
    bool FindMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1) override;

    const Circle& GetCircle() const { return mCircle; }
    const Vector3f& GetContactPoint() const { return mContactPoint; }

private:
    const Sphere3f& mSphere0;
    const Sphere3f& mSphere1;
    Circle mCircle{};
    Vector3f mContactPoint{0.0f, 0.0f, 0.0f};
};

}
