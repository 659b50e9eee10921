#pragma once

#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class Plane3f;
class Ray3f;
class Transformation;
class Vector3f;
class Vector3fArray;

// The bound of a spatial in world space or of a geometry in model space, tested
// by culling and picking. Operations that take a second volume read it as one of
// their own kind: both operands are always of the same class.
class BoundingVolume : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    // The kinds GetBVType answers.
    enum BVType
    {
        BV_SPHERE,
        BV_BOX
    };

    virtual int GetBVType() const = 0;
    virtual void SetCenter(const Vector3f& center) = 0;
    virtual void SetRadius(float radius) = 0;
    virtual Vector3f GetCenter() const = 0;
    virtual float GetRadius() const = 0;
    // Fits the volume to the points.
    virtual void ComputeFromData(int count, const Vector3f* points) = 0;
    virtual void ComputeFromData(const Vector3fArray* points) = 0;
    // Writes this volume moved by the transformation into the result.
    virtual void TransformBy(const Transformation& transform, BoundingVolume* result) const = 0;
    // -1 wholly on the plane's negative side, +1 wholly on its positive side, 0 across.
    virtual int WhichSide(const Plane3f& plane) const = 0;
    virtual bool TestIntersection(const BoundingVolume* other) const = 0;
    virtual bool TestIntersection(const Ray3f& ray) const = 0;
    using RttiObject::CopyFrom;
    virtual void CopyFrom(const BoundingVolume* other) = 0;
    // Grows this volume to hold the other as well.
    virtual void GrowToContain(const BoundingVolume* other) = 0;
    virtual bool Contains(const Vector3f& point) const = 0;

    // Nothing when the stream is not loading; otherwise SceneObject's part.
    void Load(Stream& stream, LinkRecord& record) override;

protected:
    BoundingVolume() = default;
};

}

WM3_REGISTER_CLASS(Wm3::BoundingVolume);
