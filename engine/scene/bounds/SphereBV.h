#pragma once

#include "foundation/math/Sphere3f.h"
#include "scene/bounds/BoundingVolume.h"

namespace Wm3
{

// A sphere bound, the kind every spatial and geometry starts with: centre (0, 0, 0)
// and radius 0. A second volume of another kind (object files can mix them) is
// read as the sphere about its centre with its radius, which holds it.
//
// Record: the SceneObject part, then the centre's x, y, z and the radius (floats).
class SphereBV : public BoundingVolume
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SphereBV();

    int GetBVType() const override { return BV_SPHERE; }
    void SetCenter(const Vector3f& center) override { mSphere.center = center; }
    void SetRadius(float radius) override { mSphere.radius = radius; }
    Vector3f GetCenter() const override { return mSphere.center; }
    float GetRadius() const override { return mSphere.radius; }
    const Sphere3f& GetSphere() const { return mSphere; }

    // The sphere about the points' mean; unchanged for a count of 0 or less.
    void ComputeFromData(int count, const Vector3f* points) override;
    // Unchanged for a null or empty array and for one whose first point has a NaN
    // component.
    void ComputeFromData(const Vector3fArray* points) override;
    // The centre moved, the radius scaled by a bound on how far the transformation
    // stretches a direction.
    void TransformBy(const Transformation& transform, BoundingVolume* result) const override;
    // The negative test first: a sphere of radius 0 on the plane answers -1.
    int WhichSide(const Plane3f& plane) const override;
    bool TestIntersection(const BoundingVolume* other) const override;
    bool TestIntersection(const Ray3f& ray) const override;
    void CopyFrom(const BoundingVolume* other) override;
    void GrowToContain(const BoundingVolume* other) override;
    bool Contains(const Vector3f& point) const override;

    // SceneObject's + 16.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    static Sphere3f SphereOf(const BoundingVolume* volume);

    Sphere3f mSphere;
};

}

WM3_REGISTER_CLASS(Wm3::SphereBV);
