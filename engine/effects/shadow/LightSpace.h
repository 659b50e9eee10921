#pragma once

#include "effects/shadow/ConvexBody.h"

#include <array>
#include <vector>

namespace Wm3
{

// The light-space computations of a shadow map, in double precision: the part of
// the scene the camera sees, extended towards the light, and light matrices that
// make it fill the map (light space perspective shadow mapping). Matrices are
// row-major and act on row vectors, p' = [p 1] M, divided by the fourth component
// where a point is transformed. Working storage is the caller's: a fit run every
// frame with the same storage allocates nothing once it has grown.
class LightSpace
{
public:
    using Matrix = std::array<double, 16>;

    static Matrix Identity();
    // A B: A applied first.
    static Matrix MultiplyMatrix(const Matrix& a, const Matrix& b);
    // [p 1] M divided by its fourth component.
    static Vector3d Transform(const Matrix& matrix, const Vector3d& point);
    // The view from the eye along the view direction with the up vector: rows
    // (s.x t.x -w.x 0), (s.y t.y -w.y 0), (s.z t.z -w.z 0), (-s.e -t.e w.e 1) with
    // s = |v x u|, t = |s x v|, w = v / |v|.
    static Matrix LookAtMatrix(const Vector3d& eye, const Vector3d& view, const Vector3d& up);

    // One step of Liang-Barsky clipping of the parameter range [t0, t1]; false
    // when the range becomes empty.
    static bool ClipTest(double p, double q, double& t0, double& t1);
    // Where the ray from the origin along the direction leaves the box (or, when
    // it only runs backwards through it, where it entered); false when it misses.
    static bool ClipRayByBox(const Vector3d& origin, const Vector3d& direction, const ConvexBody::Box& box,
        Vector3d& point);

    // The corners of the view volume (the unit cube under the inverse
    // view-projection), clipped by the scene box, followed by each of its points
    // moved towards the light to the box's boundary, in place of the points given;
    // the body is the working storage of the clipping.
    static void ComputeFocusedLightVolumePoints(const Matrix& viewProjectionInverse, const Vector3d& lightDirection,
        const ConvexBody::Box& box, ConvexBody& body, std::vector<Vector3d>& points);
    // The light view and projection under which the points fill [-1, 1] on every
    // axis, for the eye and view direction of the camera. When the camera, or what
    // it sees, lies along the light, or what it sees has no depth across the
    // light, no perspective focus exists and the fit is orthographic.
    static void ComputeLightMatrices(const std::vector<Vector3d>& points, const Vector3d& eye, const Vector3d& view,
        const Vector3d& lightDirection, Matrix& lightView, Matrix& lightProjection);
};

}
