#include "foundation/math/BoxBoxIntersector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Wm3
{

namespace
{

// Whether the interval [min1, max1], moving at the speed against the still
// [min0, max0], stays apart from it over [0, tmax]; narrows [tfirst, tlast], the
// times at which every axis so far sees the two overlap.
bool IsSeparated(float min0, float max0, float min1, float max1, float speed, float tmax, float& tfirst,
    float& tlast)
{
    if (max1 < min0)
    {
        if (speed <= 0.0f)
        {
            return true;
        }
        tfirst = std::max(tfirst, (min0 - max1) / speed);
        if (tfirst > tmax)
        {
            return true;
        }
        tlast = std::min(tlast, (max0 - min1) / speed);
        return tfirst > tlast;
    }
    if (max0 < min1)
    {
        if (speed >= 0.0f)
        {
            return true;
        }
        tfirst = std::max(tfirst, (max0 - min1) / speed);
        if (tfirst > tmax)
        {
            return true;
        }
        tlast = std::min(tlast, (min0 - max1) / speed);
        return tfirst > tlast;
    }
    if (speed > 0.0f)
    {
        tlast = std::min(tlast, (max0 - min1) / speed);
    }
    else if (speed < 0.0f)
    {
        tlast = std::min(tlast, (min0 - max1) / speed);
    }
    else
    {
        return false;
    }
    return tfirst > tlast;
}

}

BoxBoxIntersector::BoxBoxIntersector(const Box3f& box0, const Box3f& box1) : mBox0(box0), mBox1(box1)
{
}

template <class Check>
bool BoxBoxIntersector::TestAxes(const Vector3f& relativeVelocity, Check check) const
{
    const Vector3f* a = mBox0.axis;
    const Vector3f* b = mBox1.axis;
    const float* e = mBox0.extent;
    const float* f = mBox1.extent;
    const Vector3f diff = mBox1.center - mBox0.center;

    // c[i][j] = Ai . Bj; d and w: the centre difference and the velocity on the Ai.
    float c[3][3];
    float absC[3][3];
    float d[3];
    float w[3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            c[i][j] = a[i].Dot(b[j]);
            absC[i][j] = std::fabs(c[i][j]);
        }
        d[i] = diff.Dot(a[i]);
        w[i] = relativeVelocity.Dot(a[i]);
        if (!check(d[i], e[i], f[0] * absC[i][0] + f[1] * absC[i][1] + f[2] * absC[i][2], w[i]))
        {
            return false;
        }
    }
    bool parallel = false;
    for (int j = 0; j < 3; ++j)
    {
        if (!check(diff.Dot(b[j]), e[0] * absC[0][j] + e[1] * absC[1][j] + e[2] * absC[2][j], f[j],
                relativeVelocity.Dot(b[j])))
        {
            return false;
        }
        parallel = parallel || absC[0][j] > PARALLEL_CUTOFF || absC[1][j] > PARALLEL_CUTOFF ||
                   absC[2][j] > PARALLEL_CUTOFF;
    }
    if (parallel)
    {
        // Two axes are parallel: their cross products are degenerate, and the face
        // axes have decided.
        return true;
    }

    // Ai x Bj written in the axes of box 0.
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            if (!check(d[i2] * c[i1][j] - d[i1] * c[i2][j], e[i1] * absC[i2][j] + e[i2] * absC[i1][j],
                    f[j1] * absC[i][j2] + f[j2] * absC[i][j1], w[i2] * c[i1][j] - w[i1] * c[i2][j]))
            {
                return false;
            }
        }
    }
    return true;
}

bool BoxBoxIntersector::Test()
{
    return TestAxes(Vector3f(0.0f, 0.0f, 0.0f),
        [](float distance, float radius0, float radius1, float) { return !(std::fabs(distance) > radius0 + radius1); });
}

bool BoxBoxIntersector::TestMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1)
{
    if (velocity0.CompareBytes(velocity1) == 0)
    {
        if (!Test())
        {
            return false;
        }
        mContactTime = 0.0f;
        return true;
    }

    // Box 0 stands still at the origin of each axis; box 1 moves at the relative
    // velocity.
    float tfirst = 0.0f;
    float tlast = FLT_MAX;
    return TestAxes(velocity1 - velocity0, [&](float distance, float radius0, float radius1, float speed) {
        return !IsSeparated(-radius0, radius0, distance - radius1, distance + radius1, speed, tmax, tfirst, tlast);
    });
}

}
