/*
 * Fits boxes and spheres to point sets, merges pairs of them and tests whether a point lies
 * inside. FitBoxToPoints builds on GaussPointsFit3, keeping its axes and replacing its centre and
 * extents with the tight ranges of the projected points. Box fitting and merging share the Range
 * accumulator and CenterOnRanges. Every point loop skips a point whose validity flag is false.
 */
#include "foundation/math/Containment.h"

#include "foundation/math/EigenSolver.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Quaternionf.h"

#include <cmath>

namespace Wm3
{

namespace
{

// A null flag array counts every point.
bool Counts(const bool* valid, int i)
{
    return !valid || valid[i];
}

// Adds up the counted points and answers how many there are.
int SumCounted(int quantity, const Vector3f* points, const bool* valid, Vector3f& sum)
{
    // Adds onto the sum passed in, so the caller must start it at zero.
    int counted = 0;
    for (int i = 0; i < quantity; ++i)
    {
        if (Counts(valid, i))
        {
            sum += points[i];
            ++counted;
        }
    }
    return counted;
}

// The running range of projections on one axis: the first value sets both ends.
struct Range
{
    float mMin = 0.0f;
    float mMax = 0.0f;

    // Assumes mMin <= mMax already, so a value can move at most one end.
    void Extend(float value)
    {
        if (value < mMin)
        {
            mMin = value;
        }
        else if (value > mMax)
        {
            mMax = value;
        }
    }
};

// Moves the box's centre to the middle of the ranges on its axes and makes the
// extents their halves.
void CenterOnRanges(Box3f& box, const Range ranges[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // The middle of a range is an offset along the axis from the current centre. For example,
        // a range [-1, 3] moves the centre by 1 along that axis and gives extent 2.
        box.center += (0.5f * (ranges[i].mMin + ranges[i].mMax)) * box.axis[i];
        box.extent[i] = 0.5f * (ranges[i].mMax - ranges[i].mMin);
    }
}

}

Box3f GaussPointsFit3(int quantity, const Vector3f* points, const bool* valid)
{
    Box3f box;
    box.center = Vector3f(0.0f, 0.0f, 0.0f);
    box.axis[0] = Vector3f(1.0f, 0.0f, 0.0f);
    box.axis[1] = Vector3f(0.0f, 1.0f, 0.0f);
    box.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    box.extent[0] = 1.0f;
    box.extent[1] = 1.0f;
    box.extent[2] = 1.0f;

    Vector3f sum(0.0f, 0.0f, 0.0f);
    const int counted = SumCounted(quantity, points, valid, sum);
    // Covers both a non-positive quantity and flags with none set. FitBoxToPoints detects this
    // case by the -1 extent.
    if (counted == 0)
    {
        box.extent[0] = -1.0f;
        box.extent[1] = -1.0f;
        box.extent[2] = -1.0f;
        return box;
    }
    const Vector3f mean = sum / static_cast<float>(counted);

    float sxx = 0.0f;
    float sxy = 0.0f;
    float sxz = 0.0f;
    float syy = 0.0f;
    float syz = 0.0f;
    float szz = 0.0f;
    for (int i = 0; i < quantity; ++i)
    {
        if (Counts(valid, i))
        {
            const Vector3f d = points[i] - mean;
            sxx += d.x * d.x;
            sxy += d.x * d.y;
            sxz += d.x * d.z;
            syy += d.y * d.y;
            syz += d.y * d.z;
            szz += d.z * d.z;
        }
    }
    // Divides by the number of counted points, not that number minus one.
    const float inverse = 1.0f / static_cast<float>(counted);

    // The solver reads the upper triangle only.
    EigenSolver solver(3);
    solver.Element(0, 0) = sxx * inverse;
    solver.Element(0, 1) = sxy * inverse;
    solver.Element(0, 2) = sxz * inverse;
    solver.Element(1, 1) = syy * inverse;
    solver.Element(1, 2) = syz * inverse;
    solver.Element(2, 2) = szz * inverse;
    // Values that did not converge (NaN among the points) are still the best known.
    static_cast<void>(solver.EigenStuff3());

    box.center = mean;
    for (int i = 0; i < 3; ++i)
    {
        box.axis[i] = solver.GetEigenvector(i);
        // Each eigenvalue is a variance, not a half-width, which is why FitBoxToPoints recomputes
        // the extents.
        box.extent[i] = solver.GetEigenvalue(i);
    }
    return box;
}

Box3f FitBoxToPoints(int quantity, const Vector3f* points, const bool* valid)
{
    Box3f box = GaussPointsFit3(quantity, points, valid);
    // The sentinel from GaussPointsFit3 means no point counted, so there is nothing to range over.
    if (box.extent[0] == -1.0f)
    {
        return box;
    }

    Range ranges[3];
    bool first = true;
    for (int i = 0; i < quantity; ++i)
    {
        if (!Counts(valid, i))
        {
            continue;
        }
        const Vector3f diff = points[i] - box.center;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float projection = diff.Dot(box.axis[axis]);
            if (first)
            {
                // The first counted point sets both ends on every axis. Ranges therefore need not
                // include the centre, and `first` is cleared only after all three axes are done.
                ranges[axis] = Range{projection, projection};
            }
            else
            {
                ranges[axis].Extend(projection);
            }
        }
        first = false;
    }
    CenterOnRanges(box, ranges);
    return box;
}

bool IsPointInBox(const Vector3f& point, const Box3f& box)
{
    const Vector3f diff = point - box.center;
    for (int i = 0; i < 3; ++i)
    {
        // The test is a strict comparison, so a point exactly on a face counts as inside.
        if (std::fabs(diff.Dot(box.axis[i])) > box.extent[i])
        {
            return false;
        }
    }
    return true;
}

Box3f MergeBoxes(const Box3f& box0, const Box3f& box1)
{
    Box3f box;
    box.center = 0.5f * (box0.center + box1.center);

    // The average of the two rotations on the shorter arc; a zero sum (boxes whose
    // axes are no rotation) normalises to 0, whose axes are the identity's.
    const Quaternionf q0 = Quaternionf::FromAxes(box0.axis);
    Quaternionf q1 = Quaternionf::FromAxes(box1.axis);
    // q and -q are the same rotation. Flipping one of them keeps the sum from cancelling toward
    // zero.
    if (q0.Dot(q1) < 0.0f)
    {
        q1 = -q1;
    }
    Quaternionf average = q0 + q1;
    average.Normalize();
    average.ToAxes(box.axis);

    Range ranges[3];
    // The ranges start at [0, 0], which changes nothing. The midpoint of the centres projects
    // between the two boxes' vertex ranges on every axis.
    for (const Box3f* source : {&box0, &box1})
    {
        Vector3f vertices[8];
        source->ComputeVertices(vertices);
        for (const Vector3f& vertex : vertices)
        {
            const Vector3f diff = vertex - box.center;
            for (int axis = 0; axis < 3; ++axis)
            {
                ranges[axis].Extend(diff.Dot(box.axis[axis]));
            }
        }
    }
    CenterOnRanges(box, ranges);
    return box;
}

Sphere3f SphereFromPoints(int quantity, const Vector3f* points, const bool* valid)
{
    Sphere3f sphere(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    // An empty input gives radius 0, unlike flags with none set, which give radius -1.
    if (quantity <= 0)
    {
        return sphere;
    }
    Vector3f sum(0.0f, 0.0f, 0.0f);
    const int counted = SumCounted(quantity, points, valid, sum);
    if (counted == 0)
    {
        sphere.radius = -1.0f;
        return sphere;
    }
    sphere.center = sum.DivideBy(static_cast<float>(counted));

    // Compares squared distances and takes a single square root at the end.
    float largest = 0.0f;
    for (int i = 0; i < quantity; ++i)
    {
        if (Counts(valid, i))
        {
            const float squared = (points[i] - sphere.center).SquaredLength();
            if (squared > largest)
            {
                largest = squared;
            }
        }
    }
    sphere.radius = std::sqrt(largest);
    return sphere;
}

bool IsPointInSphere(const Vector3f& point, const Sphere3f& sphere)
{
    return (point - sphere.center).Length() <= sphere.radius;
}

Sphere3f MergeSpheres(const Sphere3f& sphere0, const Sphere3f& sphere1)
{
    const Vector3f diff = sphere1.center - sphere0.center;
    const float squaredLength = diff.SquaredLength();
    const float radiusDiff = sphere1.radius - sphere0.radius;
    // One sphere holds the other when the centre distance is at most the radius difference. For r0
    // = 1, r1 = 3 and distance 1, the check 1 <= 4 returns sphere1. Equal spheres also return
    // sphere1.
    if (squaredLength <= radiusDiff * radiusDiff)
    {
        return radiusDiff >= 0.0f ? sphere1 : sphere0;
    }

    const float length = std::sqrt(squaredLength);
    Sphere3f merged;
    merged.center = sphere0.center;
    // With nearly coincident centres the direction is undefined, so the centre stays at sphere0's.
    if (length > Mathf::ZERO_TOLERANCE)
    {
        // Moves from sphere0's centre toward sphere1's by (length + radiusDiff) / 2. For centres 0
        // and 4 with both radii 1, the centre becomes 2 and the radius 0.5 * (4 + 2) = 3.
        merged.center += ((length + radiusDiff) / (2.0f * length)) * diff;
    }
    merged.radius = 0.5f * (length + sphere0.radius + sphere1.radius);
    return merged;
}

Vector3f BlendPoints(const Vector3f& p, const Vector3f& q, float t)
{
    // t = 1 gives p and t = 0 gives q.
    return t * p + (1.0f - t) * q;
}

}
