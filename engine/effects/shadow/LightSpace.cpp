/*
 * Fits a shadow map's light view and projection to what the camera sees.
 * ComputeFocusedLightVolumePoints maps the unit cube to the camera's view volume, clips it with
 * ConvexBody against the scene box and extends each point towards the light. ComputeLightMatrices
 * then aims a light view from the eye along the light. Unless the setup is degenerate, it moves
 * that view back along the up vector and warps perspectively along that axis before scaling the
 * points into the unit cube. All matrices follow At's row-major, row-vector layout.
 */
#include "effects/shadow/LightSpace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Wm3
{

namespace
{

// The near distance of the perspective focus.
constexpr double NEAR_DISTANCE = 1.0;
// Below this sine of the angle between view and light, or length of the up
// vector, the perspective focus does not exist.
constexpr double DEGENERATE = 1e-6;

Vector3d Cross(const Vector3d& a, const Vector3d& b)
{
    return Vector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vector3d Normalized(const Vector3d& vector)
{
    const double length = vector.Length();
    // A zero vector stays zero, which is how a degenerate up vector shows up as length 0.
    return length > 0.0 ? vector * (1.0 / length) : Vector3d();
}

double& At(LightSpace::Matrix& matrix, int row, int column)
{
    // Element (row, column) sits at 4 row + column, so row 3 holds the translation.
    return matrix[4 * row + column];
}

double At(const LightSpace::Matrix& matrix, int row, int column)
{
    return matrix[4 * row + column];
}

// The box around the points moved by the matrix.
ConvexBody::Box TransformedBoundingBox(const LightSpace::Matrix& matrix, const std::vector<Vector3d>& points)
{
    // Starts inverted so the first point sets both corners; with no points it stays inverted.
    ConvexBody::Box box{Vector3d(DBL_MAX, DBL_MAX, DBL_MAX), Vector3d(-DBL_MAX, -DBL_MAX, -DBL_MAX)};
    for (const Vector3d& point : points)
    {
        const Vector3d p = LightSpace::Transform(matrix, point);
        box.mMin = Vector3d(std::min(box.mMin.x, p.x), std::min(box.mMin.y, p.y), std::min(box.mMin.z, p.z));
        box.mMax = Vector3d(std::max(box.mMax.x, p.x), std::max(box.mMax.y, p.y), std::max(box.mMax.z, p.z));
    }
    return box;
}

// Scales and moves [min, max] onto [-1, 1] on every axis; an axis without extent
// is only centred.
LightSpace::Matrix FitToUnitCube(const ConvexBody::Box& box)
{
    LightSpace::Matrix fit{};
    const double mins[3] = {box.mMin.x, box.mMin.y, box.mMin.z};
    const double maxs[3] = {box.mMax.x, box.mMax.y, box.mMax.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const double extent = maxs[axis] - mins[axis];
        // Example: min 2 and max 6 give extent 4, scale 0.5 and offset -(6 + 2) 0.5 0.5 = -2, so 2
        // maps to -1 and 6 to 1.
        const double scale = extent > 0.0 ? 2.0 / extent : 1.0;
        At(fit, axis, axis) = scale;
        At(fit, 3, axis) = -(maxs[axis] + mins[axis]) * 0.5 * scale;
    }
    At(fit, 3, 3) = 1.0;
    return fit;
}

// The fit's z runs the other way round.
LightSpace::Matrix FlipZ()
{
    LightSpace::Matrix flip = LightSpace::Identity();
    At(flip, 2, 2) = -1.0;
    return flip;
}

// The part of d perpendicular to l.
Vector3d ComputeUpVector(const Vector3d& d, const Vector3d& l)
{
    // (l x d) x l equals d (l.l) - l (l.d), d's part across l scaled by |l|^2; it is zero for d
    // parallel to l.
    return Normalized(Cross(Cross(l, d), l));
}

Vector3d ComputeBodyDirection(const std::vector<Vector3d>& points, const Vector3d& eye)
{
    Vector3d sum;
    for (const Vector3d& p : points)
    {
        // A sum, not an average, since only the direction is kept.
        sum = sum + (p - eye);
    }
    return Normalized(sum);
}

// Any unit vector perpendicular to the light.
Vector3d AnyPerpendicular(const Vector3d& l)
{
    // The axis of l's smallest component is least parallel to l; for l = (0, 0, 1) this picks x
    // and yields (1, 0, 0).
    const Vector3d axis = std::fabs(l.x) <= std::fabs(l.y) && std::fabs(l.x) <= std::fabs(l.z)
        ? Vector3d(1.0, 0.0, 0.0)
        : (std::fabs(l.y) <= std::fabs(l.z) ? Vector3d(0.0, 1.0, 0.0) : Vector3d(0.0, 0.0, 1.0));
    return ComputeUpVector(axis, l);
}

}

LightSpace::Matrix LightSpace::Identity()
{
    Matrix identity{};
    for (int i = 0; i < 4; ++i)
    {
        At(identity, i, i) = 1.0;
    }
    return identity;
}

LightSpace::Matrix LightSpace::MultiplyMatrix(const Matrix& a, const Matrix& b)
{
    Matrix product{};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
            {
                // With row vectors, [p] A B applies A first, which is how the light view, warp and
                // fit compose.
                sum += At(a, row, k) * At(b, k, column);
            }
            At(product, row, column) = sum;
        }
    }
    return product;
}

Vector3d LightSpace::Transform(const Matrix& matrix, const Vector3d& point)
{
    double result[4];
    for (int column = 0; column < 4; ++column)
    {
        result[column] = point.x * At(matrix, 0, column) + point.y * At(matrix, 1, column)
            + point.z * At(matrix, 2, column) + At(matrix, 3, column);
    }
    // The perspective divide; an affine matrix, fourth column (0 0 0 1), leaves w at 1.
    return Vector3d(result[0] / result[3], result[1] / result[3], result[2] / result[3]);
}

LightSpace::Matrix LightSpace::LookAtMatrix(const Vector3d& eye, const Vector3d& view, const Vector3d& up)
{
    // The eye maps to the origin and the view to -z; t is up made perpendicular to the view.
    const Vector3d s = Normalized(Cross(view, up));
    const Vector3d t = Normalized(Cross(s, view));
    const Vector3d w = Normalized(view);
    return {s.x, t.x, -w.x, 0.0, s.y, t.y, -w.y, 0.0, s.z, t.z, -w.z, 0.0, -s.Dot(eye), -t.Dot(eye), w.Dot(eye),
        1.0};
}

bool LightSpace::ClipTest(double p, double q, double& t0, double& t1)
{
    // p < 0: the ray enters at r, raising t0; p > 0: it leaves at r, lowering t1; p = 0: parallel,
    // outside when q < 0.
    if (p < 0.0)
    {
        const double r = q / p;
        if (r > t1)
        {
            return false;
        }
        t0 = std::max(t0, r);
    }
    else if (p > 0.0)
    {
        const double r = q / p;
        if (r < t0)
        {
            return false;
        }
        t1 = std::min(t1, r);
    }
    else if (q < 0.0)
    {
        return false;
    }
    return true;
}

bool LightSpace::ClipRayByBox(const Vector3d& origin, const Vector3d& direction, const ConvexBody::Box& box,
    Vector3d& point)
{
    // t0 starts at 0, so only the ray ahead of the origin counts.
    double t0 = 0.0;
    double t1 = DBL_MAX;
    const Vector3d& o = origin;
    const Vector3d& v = direction;
    // Example: origin (0, 0, 0), direction (1, 0, 0) and box [-1, 1] leave t0 = 0 and t1 = 1, so
    // point is (1, 0, 0); the y and z tests pass as parallel with q = 1.
    if (!ClipTest(-v.z, o.z - box.mMin.z, t0, t1) || !ClipTest(v.z, box.mMax.z - o.z, t0, t1)
        || !ClipTest(-v.y, o.y - box.mMin.y, t0, t1) || !ClipTest(v.y, box.mMax.y - o.y, t0, t1)
        || !ClipTest(-v.x, o.x - box.mMin.x, t0, t1) || !ClipTest(v.x, box.mMax.x - o.x, t0, t1))
    {
        return false;
    }
    point = o + v * (t1 >= 0.0 ? t1 : t0);
    return true;
}

void LightSpace::ComputeFocusedLightVolumePoints(const Matrix& viewProjectionInverse, const Vector3d& lightDirection,
    const ConvexBody::Box& box, ConvexBody& body, std::vector<Vector3d>& points)
{
    // BoxCorners' order is the one SetCorners expects.
    std::array<Vector3d, 8> corners = ConvexBody::BoxCorners({Vector3d(-1.0, -1.0, -1.0), Vector3d(1.0, 1.0, 1.0)});
    for (Vector3d& corner : corners)
    {
        corner = Transform(viewProjectionInverse, corner);
    }
    body.SetCorners(corners);
    body.ClipBodyByBox(box);
    body.FlattenBody(points);
    // Counted before extending, so appended points are not extended again; corners repeated by
    // shared faces are kept.
    const std::size_t visible = points.size();
    for (std::size_t i = 0; i < visible; ++i)
    {
        Vector3d extruded;
        // Towards the light to the box's boundary; a ray that misses adds nothing.
        if (ClipRayByBox(points[i], -lightDirection, box, extruded))
        {
            points.push_back(extruded);
        }
    }
}

void LightSpace::ComputeLightMatrices(const std::vector<Vector3d>& points, const Vector3d& eye, const Vector3d& view,
    const Vector3d& lightDirection, Matrix& lightView, Matrix& lightProjection)
{
    const double cosGamma = view.Dot(lightDirection);
    // The max keeps rounding from giving a negative square root.
    const double sinGamma = std::sqrt(std::max(0.0, 1.0 - cosGamma * cosGamma));
    const Vector3d up = ComputeUpVector(ComputeBodyDirection(points, eye), lightDirection);
    if (sinGamma >= DEGENERATE && up.Length() >= DEGENERATE)
    {
        lightView = LookAtMatrix(eye, lightDirection, up);
        const ConvexBody::Box viewed = TransformedBoundingBox(lightView, points);
        // Because up is across the light, the light view's t equals up and y measures depth across
        // the light.
        const double depth = std::fabs(viewed.mMax.y - viewed.mMin.y);
        if (depth >= DEGENERATE)
        {
            const double zNear = NEAR_DISTANCE / sinGamma;
            const double zFar = zNear + depth * sinGamma;
            // Example: sinGamma 1 and depth 8 give zNear 1, zFar 9, n = (1 + 3) / 1 = 4 and f =
            // 12.
            const double n = (zNear + std::sqrt(zNear * zFar)) / sinGamma;
            const double f = n + depth;
            lightView = LookAtMatrix(eye - up * (n - NEAR_DISTANCE), lightDirection, up);
            Matrix warp = Identity();
            // y' = (y (f + n) - 2 f n) / (f - n), divided by w = y: with n 4 and f 12, y = 4 gives
            // -4 / 4 = -1 and y = 12 gives 12 / 12 = 1.
            At(warp, 1, 1) = (f + n) / (f - n);
            At(warp, 3, 1) = -2.0 * f * n / (f - n);
            At(warp, 1, 3) = 1.0;
            At(warp, 3, 3) = 0.0;
            const ConvexBody::Box warped = TransformedBoundingBox(MultiplyMatrix(lightView, warp), points);
            // The fit comes from the points under lightView and the warp together, so lightView
            // then warp, fit and flip puts them into [-1, 1].
            lightProjection = MultiplyMatrix(MultiplyMatrix(warp, FitToUnitCube(warped)), FlipZ());
            return;
        }
    }
    // No perspective focus: the camera, or what it sees, lies along the light, or
    // what it sees has no depth across it.
    lightView = LookAtMatrix(eye, lightDirection, up.Length() >= DEGENERATE ? up : AnyPerpendicular(lightDirection));
    lightProjection = MultiplyMatrix(FitToUnitCube(TransformedBoundingBox(lightView, points)), FlipZ());
}

}
