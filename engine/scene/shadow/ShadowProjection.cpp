/*
 * Holds the state of one shadow's ground fit. FindGround gives a point and a normal sum, and
 * SetPlane fixes the plane and resets the extent. Each Project or ProjectVectorized call returns a
 * point on the plane and widens the extent. SampleHeights fills the 4 x 4 grid over that extent,
 * and GetHeight interpolates it. The calls must come in that order, because both the grid and the
 * draping scale read the extent the projections leave behind.
 */
#include "scene/shadow/ShadowProjection.h"

#include "foundation/math/Transformation.h"
#include "scene/shadow/GroundQuery.h"

#include <cfloat>

namespace Wm3
{

namespace
{

// The draping cell of a coordinate scaled to 0 .. 3 over the shadow: its grid
// column (or row) and the fraction across it. The far edge reads the last cell
// at fraction 1, and anything not above 0 (no extent, NaN) the first at 0.
void DrapeCell(double scaled, int& cell, float& fraction)
{
    // Four grid lines make 3 cells, so last is 2. For example, 1.25 gives cell 1 at fraction 0.25,
    // and exactly 3 gives cell 2 at fraction 1, which keeps cell + 1 inside the grid.
    const int last = ShadowProjection::GRID_SIZE - 2;
    if (!(scaled > 0.0))
    {
        cell = 0;
        fraction = 0.0f;
    }
    else if (scaled >= last + 1)
    {
        cell = last;
        fraction = 1.0f;
    }
    else
    {
        cell = static_cast<int>(scaled);
        fraction = static_cast<float>(scaled - cell);
    }
}

// Where a value lies over a range, scaled to the grid's cells; 0 for no range.
double ScaleOver(float value, float low, float high)
{
    if (!(high > low))
    {
        return 0.0;
    }
    // For example, x = 2.5 over 1 .. 3 lies 0.75 of the way across, and times 3 cells gives 2.25.
    return (static_cast<double>(value) - low) / (static_cast<double>(high) - low) * (ShadowProjection::GRID_SIZE - 1);
}

// The matrix a transformation applies before its translation: R diag(S) in the
// rotation-scale form.
Matrix3f LinearPart(const Transformation& transformation)
{
    const Matrix3f& matrix = transformation.GetRotate();
    // The scale is multiplied in only for the rotation-scale form; otherwise the rotate matrix is
    // taken as the whole linear part.
    return transformation.IsRSMatrix() ? matrix.TimesDiagonal(transformation.GetScale()) : matrix;
}

}

ShadowProjection::ShadowProjection(GroundQuery& query, void* argument)
    : mQuery(query),
      mArgument(argument)
{
}

bool ShadowProjection::FindGround(const Vector3f& reference, const Vector3f& lightDirection, float spread,
    Vector3f& point, Vector3f& normalSum) const
{
    // One centre ray and four side rays. The spread is measured along world x and z only, whatever
    // the light's direction.
    const Vector3f origins[5] = {reference, reference - Vector3f(spread, 0.0f, 0.0f),
        reference + Vector3f(spread, 0.0f, 0.0f), reference - Vector3f(0.0f, 0.0f, spread),
        reference + Vector3f(0.0f, 0.0f, spread)};
    normalSum = Vector3f(0.0f, 0.0f, 0.0f);
    bool hit = false;
    for (const Vector3f& origin : origins)
    {
        GroundQuery::Hit record;
        if (mQuery.CastRay(record, origin, lightDirection, PLANE_RAY_LENGTH, mArgument))
        {
            normalSum += record.mNormal;
            // Each hit overwrites the point, so the last hitting ray in the order centre, -x, +x,
            // -z, +z supplies it. Every hit's normal is added to the sum.
            point = record.mPoint;
            hit = true;
        }
    }
    return hit;
}

void ShadowProjection::SetPlane(const Vector3f& normal, const Vector3f& point, const Vector3f& lightDirection)
{
    // The plane is n·x + mConstant = 0, and dividing L by n·L makes (p·n + mConstant) * step land
    // p exactly on it. For example, n = (0,1,0) and L = (0,-2,0) give step (0,1,0), and p =
    // (1,3,1) over the plane y = 0 moves to (1,0,1).
    const Vector3f step = lightDirection / normal.Dot(lightDirection);
    mNormal = Float4{normal.x, normal.y, normal.z, 0.0f};
    mStep = Float4{step.x, step.y, step.z, 0.0f};
    mConstant = -normal.Dot(point);
    // The extent starts inverted so that the first projected point sets both bounds.
    mLow = Float4{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    mHigh = Float4{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
}

Vector3f ShadowProjection::Project(const Vector3f& point)
{
    const Vector3f normal(mNormal[0], mNormal[1], mNormal[2]);
    const Vector3f step(mStep[0], mStep[1], mStep[2]);
    const Vector3f projected = point - step * (point.Dot(normal) + mConstant);
    const Float4 wide = {projected.x, projected.y, projected.z, 0.0f};
    // A lane-wise compare and select keeps the per-axis minimum and maximum. Lane 3 is always 0.
    mLow = wide < mLow ? wide : mLow;
    mHigh = wide > mHigh ? wide : mHigh;
    return projected;
}

void ShadowProjection::SetVectorTransform(const Transformation& world)
{
    const Matrix3f matrix = LinearPart(world);
    for (int c = 0; c < 3; ++c)
    {
        // Each column is stored as one vector, so M v becomes the sum of each column times one
        // component of v.
        mColumns[c] = Float4{matrix(0, c), matrix(1, c), matrix(2, c), 0.0f};
    }
    const Vector3f& translate = world.GetTranslate();
    mTranslate = Float4{translate.x, translate.y, translate.z, 0.0f};
}

Vector3f ShadowProjection::ProjectVectorized(const Vector3f& point)
{
    const Float4 moved = mColumns[0] * point.x + mColumns[1] * point.y + mColumns[2] * point.z + mTranslate;
    const Float4 product = moved * mNormal;
    // The dot product sums lanes 0 to 2 only. The columns, the translation and the step all have
    // lane 3 at 0, so lane 3 of the result stays 0.
    const Float4 projected = moved - mStep * (product[0] + product[1] + product[2] + mConstant);
    mLow = projected < mLow ? projected : mLow;
    mHigh = projected > mHigh ? projected : mHigh;
    return Vector3f(projected[0], projected[1], projected[2]);
}

void ShadowProjection::SampleHeights(const Vector3f& reference)
{
    // This is the spacing of the 4 sample lines across the extent: x from 1 to 4 gives 1, with
    // samples at 1, 2, 3 and 4.
    const float spacingX = (mHigh[0] - mLow[0]) / (GRID_SIZE - 1);
    const float spacingZ = (mHigh[2] - mLow[2]) / (GRID_SIZE - 1);
    // The height carries across samples in order of gx, then gz. A missed sample copies the one
    // before it in that order, and the first one falls back to the reference's height.
    float height = reference.y;
    for (int gx = 0; gx < GRID_SIZE; ++gx)
    {
        for (int gz = 0; gz < GRID_SIZE; ++gz)
        {
            // Each ray starts 0.5 above the reference height and reaches 100 below it.
            const Vector3f origin(mLow[0] + gx * spacingX, reference.y + HEIGHT_RAY_RISE, mLow[2] + gz * spacingZ);
            GroundQuery::Hit record;
            // A hit on an object flagged as not ground counts as a miss.
            if (mQuery.CastRay(record, origin, Vector3f(0.0f, -1.0f, 0.0f), HEIGHT_RAY_LENGTH, mArgument) &&
                (!record.mObject || record.mObject->mIsGround))
            {
                height = record.mPoint.y;
            }
            mHeights[gx][gz] = height;
        }
    }
}

float ShadowProjection::GetHeight(const Vector3f& projected) const
{
    int i, j;
    float fu, fw;
    DrapeCell(ScaleOver(projected.x, mLow[0], mHigh[0]), i, fu);
    DrapeCell(ScaleOver(projected.z, mLow[2], mHigh[2]), j, fw);
    // a blends along x on grid line j, and b does the same on line j + 1; the result then blends
    // across z by fw. With fu = fw = 0.5 it is the mean of the four corner heights.
    const float a = mHeights[i + 1][j] * fu + mHeights[i][j] * (1.0f - fu);
    const float b = mHeights[i][j + 1] * (1.0f - fu) + mHeights[i + 1][j + 1] * fu;
    return a * (1.0f - fw) + b * fw;
}

}
