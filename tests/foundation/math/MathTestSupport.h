/*
 * Test helpers for the math types. The PrintTo overloads let googletest show vectors, quaternions
 * and 3x3 matrices in failure messages. The Near overloads copy each type's components into a
 * float array and pass it to NearFloats, which compares them one by one against an absolute
 * tolerance and names the first component that differs.
 */
#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/math/Quaternionf.h"
#include "foundation/math/Vector3f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace Wm3
{

// Printers so that failed comparisons show the values.
inline void PrintTo(const Vector3f& v, std::ostream* out)
{
    *out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const Quaternionf& q, std::ostream* out)
{
    *out << "(w " << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}

inline void PrintTo(const Matrix3f& m, std::ostream* out)
{
    *out << "[";
    // Prints the nine stored values in storage order, with '; ' before indices 3 and 6 to split
    // them into groups of three.
    for (int i = 0; i < 9; ++i)
    {
        *out << (i == 0 ? "" : (i % 3 == 0 ? "; " : ", ")) << m.GetData()[i];
    }
    *out << "]";
}

}

namespace MathTest
{

inline ::testing::AssertionResult NearFloats(const float* a, const float* b, int count, float tolerance)
{
    for (int i = 0; i < count; ++i)
    {
        // The negated <= makes a NaN in either input fail; a tolerance of 0 demands exact
        // equality.
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
        {
            return ::testing::AssertionFailure()
                << "component " << i << ": " << a[i] << " vs " << b[i] << " (tolerance " << tolerance << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Wm3::Vector3f& a, const Wm3::Vector3f& b, float tolerance = 1e-5f)
{
    const float left[3] = {a.x, a.y, a.z};
    const float right[3] = {b.x, b.y, b.z};
    return NearFloats(left, right, 3, tolerance);
}

inline ::testing::AssertionResult Near(const Wm3::Quaternionf& a, const Wm3::Quaternionf& b, float tolerance = 1e-5f)
{
    // Components are compared in w, x, y, z order, so a reported component index follows that
    // order.
    const float left[4] = {a.w, a.x, a.y, a.z};
    const float right[4] = {b.w, b.x, b.y, b.z};
    return NearFloats(left, right, 4, tolerance);
}

inline ::testing::AssertionResult Near(const Wm3::Matrix3f& a, const Wm3::Matrix3f& b, float tolerance = 1e-5f)
{
    return NearFloats(a.GetData(), b.GetData(), 9, tolerance);
}

inline ::testing::AssertionResult Near(const Wm3::Matrix4f& a, const Wm3::Matrix4f& b, float tolerance = 1e-5f)
{
    return NearFloats(a.GetData(), b.GetData(), 16, tolerance);
}

}
