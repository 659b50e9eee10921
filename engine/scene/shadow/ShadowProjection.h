#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

class GroundQuery;
class Transformation;

// The ground work both shadow controllers share: the plane under a reference point
// found with five rays along the light, world points moved along the light onto
// that plane (one by one, or 4-wide with a transformation's matrix and
// translation), and the projected points draped over a 4 x 4 grid of ground
// heights sampled over their extent in x and z. The rays hand the shadow mesh's
// query argument to the query unchanged.
class ShadowProjection
{
public:
    // The rays that find the ground plane, and those that sample the heights.
    static constexpr float PLANE_RAY_LENGTH = 50.0f;
    static constexpr float HEIGHT_RAY_LENGTH = 100.5f;
    static constexpr float HEIGHT_RAY_RISE = 0.5f;
    static constexpr int GRID_SIZE = 4;

    ShadowProjection(GroundQuery& query, void* argument);

    // Casts along the light from the reference point and from it moved by the
    // spread along -x, +x, -z and +z; on any hit, the last hit's point and the sum
    // of the hits' normals.
    bool FindGround(const Vector3f& reference, const Vector3f& lightDirection, float spread, Vector3f& point,
        Vector3f& normalSum) const;
    // The plane through the point with the unit normal, onto which points move
    // along the light; the extent starts empty.
    void SetPlane(const Vector3f& normal, const Vector3f& point, const Vector3f& lightDirection);

    // The world point moved onto the plane; the extent grows to hold it.
    Vector3f Project(const Vector3f& point);
    // The 4-wide projection of a model point: M v + T with the matrix and the
    // translation of the last SetVectorTransform (its scale applied, the identity
    // transformed too), moved onto the plane; the extent grows to hold it.
    void SetVectorTransform(const Transformation& world);
    Vector3f ProjectVectorized(const Vector3f& point);

    // Samples the heights over the extent with rays down from 0.5 above the
    // reference; a sample whose ray meets nothing that counts as ground keeps the
    // height before it, starting at the reference's.
    void SampleHeights(const Vector3f& reference);
    // The grid's bilinear height under a projected point. The far edge reads the
    // last cell, and an extent of no width (or NaN) the first grid line.
    float GetHeight(const Vector3f& projected) const;

private:
    using Float4 = float __attribute__((vector_size(16)));

    Float4 mNormal{};
    Float4 mStep{};
    float mConstant = 0.0f;
    Float4 mLow{};
    Float4 mHigh{};
    Float4 mColumns[3]{};
    Float4 mTranslate{};
    float mHeights[GRID_SIZE][GRID_SIZE]{};
    GroundQuery& mQuery;
    void* mArgument;
};

}
