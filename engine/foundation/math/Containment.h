#pragma once

#include "foundation/math/Box3f.h"
#include "foundation/math/Sphere3f.h"

namespace Wm3
{

// Bounding boxes and spheres of point sets, their merges and the point-inside
// tests. Where the point routines take validity flags, a point counts when its
// flag is set; without flags every point counts. Points on a surface are inside.

// The Gaussian fit: centre the mean of the points, axes the eigenvectors of their
// covariance matrix (a rotation), extents the eigenvalues (the variances) in
// increasing order. No counted point (no flag set, or a count of 0 or less) gives
// centre 0, the identity axes and extents (-1, -1, -1).
Box3f GaussPointsFit3(int quantity, const Vector3f* points, const bool* valid = nullptr);
// The box with the axes of the Gaussian fit that holds every counted point
// tightly; the Gaussian fit itself when no point counts.
Box3f FitBoxToPoints(int quantity, const Vector3f* points, const bool* valid = nullptr);
bool IsPointInBox(const Vector3f& point, const Box3f& box);
// A box that holds both boxes, centred between them and turned by the average of
// their rotations.
Box3f MergeBoxes(const Box3f& box0, const Box3f& box1);

// Centre the mean of the counted points, radius the largest distance of one from
// it. A count of 0 or less gives centre 0 and radius 0; flags with none set give
// centre 0 and radius -1.
Sphere3f SphereFromPoints(int quantity, const Vector3f* points, const bool* valid = nullptr);
bool IsPointInSphere(const Vector3f& point, const Sphere3f& sphere);
// The smallest sphere that holds both; sphere 1 when each holds the other.
Sphere3f MergeSpheres(const Sphere3f& sphere0, const Sphere3f& sphere1);

// t p + (1 - t) q.
Vector3f BlendPoints(const Vector3f& p, const Vector3f& q, float t);

}
