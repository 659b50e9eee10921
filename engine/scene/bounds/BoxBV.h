#pragma once

#include "foundation/math/Box3f.h"
#include "scene/bounds/BoundingVolume.h"

namespace Wm3
{

// An oriented box bound: centre, three orthonormal axes and the half-extent along
// each; by default the unit box about the origin (extents 1, 1, 1). A second
// volume of another kind (object files can mix them) is read as the cube about its
// centre with its radius as half side, which holds it.
//
// Record: the SceneObject part, then the centre, the three axes and the three
// extents (fifteen floats).
class BoxBV : public BoundingVolume
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    BoxBV();
    explicit BoxBV(const Box3f& box);

    int GetBVType() const override { return BV_BOX; }
    void SetCenter(const Vector3f& center) override { mBox.center = center; }
    // Sets all three extents.
    void SetRadius(float radius) override;
    Vector3f GetCenter() const override { return mBox.center; }
    // The length of the extent vector.
    float GetRadius() const override;
    const Box3f& GetBox() const { return mBox; }
    BoxBV& Assign(const BoxBV& other);

    // The box fitted to the points; unchanged for a count of 0 or less.
    void ComputeFromData(int count, const Vector3f* points) override;
    // Unchanged for a null or empty array.
    void ComputeFromData(const Vector3fArray* points) override;
    // The box moved with unit axes: under a rotation and a uniform scale the axes
    // turn and the extents scale; otherwise the stretched axes are made
    // orthonormal again and the extents grow to hold the moved box.
    void TransformBy(const Transformation& transform, BoundingVolume* result) const override;
    // The positive test first: a box of zero extents on the plane answers +1.
    int WhichSide(const Plane3f& plane) const override;
    bool TestIntersection(const BoundingVolume* other) const override;
    bool TestIntersection(const Ray3f& ray) const override;
    void CopyFrom(const BoundingVolume* other) override;
    void GrowToContain(const BoundingVolume* other) override;
    bool Contains(const Vector3f& point) const override;

    // SceneObject's + 60.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // The volume's box, or the cube that holds another kind of volume.
    static Box3f BoxOf(const BoundingVolume* volume);

    Box3f mBox;

private:
    // This box moved by the transformation.
    Box3f Moved(const Transformation& transform) const;
};

}

WM3_REGISTER_CLASS(Wm3::BoxBV);
