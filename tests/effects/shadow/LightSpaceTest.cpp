#include "effects/shadow/LightSpace.h"

#include "effects/shadow/ShadowMapEffect.h"
#include "scene/bounds/SphereBV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace Wm3;

namespace
{

using Matrix = LightSpace::Matrix;

Vector3d Unit(const Vector3d& v)
{
    return v * (1.0 / v.Length());
}

// The inverse by Gauss-Jordan elimination with partial pivoting.
Matrix Inverse(Matrix m)
{
    Matrix inverse = LightSpace::Identity();
    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
        {
            if (std::fabs(m[4 * row + column]) > std::fabs(m[4 * pivot + column]))
            {
                pivot = row;
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            std::swap(m[4 * column + k], m[4 * pivot + k]);
            std::swap(inverse[4 * column + k], inverse[4 * pivot + k]);
        }
        const double scale = 1.0 / m[4 * column + column];
        for (int k = 0; k < 4; ++k)
        {
            m[4 * column + k] *= scale;
            inverse[4 * column + k] *= scale;
        }
        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
            {
                continue;
            }
            const double factor = m[4 * row + column];
            for (int k = 0; k < 4; ++k)
            {
                m[4 * row + k] -= factor * m[4 * column + k];
                inverse[4 * row + k] -= factor * inverse[4 * column + k];
            }
        }
    }
    return inverse;
}

// A camera's view-projection in the row-vector form: its view, then a
// perspective projection of the frustum (-w, w, -w, w, n, f).
Matrix ViewProjection(const Vector3d& eye, const Vector3d& view, const Vector3d& up, double n, double f)
{
    const double w = 0.5 * n;
    Matrix projection{};
    projection[0] = n / w;
    projection[5] = n / w;
    projection[10] = -(f + n) / (f - n);
    projection[11] = -1.0;
    projection[14] = -2.0 * f * n / (f - n);
    return LightSpace::MultiplyMatrix(LightSpace::LookAtMatrix(eye, view, up), projection);
}

std::array<float, 3> Floats(const Vector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// [p 1] M with the division, in floats as the renderer has them.
Vector3f TransformFloat(const float* m, const Vector3f& p)
{
    float r[4];
    for (int c = 0; c < 4; ++c)
    {
        r[c] = p.x * m[c] + p.y * m[4 + c] + p.z * m[8 + c] + m[12 + c];
    }
    return Vector3f(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

struct Fitted
{
    Array<Vector3f> points{0, 1};
    float lightView[16];
    float lightProjection[16];
};

// The focused volume and the light matrices of a camera and a light over a scene
// sphere, through the effect's entry points.
Fitted Fit(const Vector3d& eye, const Vector3d& view, const Vector3d& up, const Vector3d& light,
    const Vector3f& center, float radius)
{
    Fitted fitted;
    const Matrix inverse = Inverse(ViewProjection(eye, view, up, 1.0, 30.0));
    float matrix[16];
    for (int i = 0; i < 16; ++i)
    {
        matrix[i] = static_cast<float>(inverse[i]);
    }
    SmartPointer<SphereBV> bound(new SphereBV);
    bound->SetCenter(center);
    bound->SetRadius(radius);
    const auto lightDirection = Floats(light);
    ShadowMapEffect::ComputeFocusedLightVolume(matrix, lightDirection.data(), bound, fitted.points);
    const auto eyes = Floats(eye);
    const auto views = Floats(view);
    ShadowMapEffect::ComputeLightMatrices(fitted.points, eyes.data(), views.data(), lightDirection.data(),
        fitted.lightView, fitted.lightProjection);
    return fitted;
}

void ExpectInUnitCube(const Fitted& fitted)
{
    for (int i = 0; i < fitted.points.GetQuantity(); ++i)
    {
        const Vector3f p = TransformFloat(fitted.lightProjection, TransformFloat(fitted.lightView, fitted.points[i]));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_TRUE(std::isfinite(p[axis]));
            EXPECT_LE(std::fabs(p[axis]), 1.0f + 1e-3f) << "point " << i << " axis " << axis;
        }
    }
}

}

TEST(LightSpaceTest, LookAtAndRayClipping)
{
    const Matrix view = LightSpace::LookAtMatrix(Vector3d(1, 2, 3), Vector3d(0, 0, -2), Vector3d(0, 1, 0));
    const Matrix expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    EXPECT_EQ(view, expected);

    const ConvexBody::Box box{Vector3d(-1, -1, -1), Vector3d(1, 1, 1)};
    const struct
    {
        const char* name;
        Vector3d origin;
        Vector3d direction;
        bool hits;
        Vector3d point;
    } cases[] = {
        {"from inside, out through +x", Vector3d(0, 0.5, 0), Vector3d(2, 0, 0), true, Vector3d(1, 0.5, 0)},
        {"from outside, through the box to its far side", Vector3d(0, 0, 5), Vector3d(0, 0, -1), true,
            Vector3d(0, 0, -1)},
        {"from outside, away from it", Vector3d(0, 0, 5), Vector3d(0, 0, 1), false, {}},
        {"past it", Vector3d(3, 3, 0), Vector3d(0, 0, 1), false, {}},
        {"standing still inside", Vector3d(0.25, 0, 0), Vector3d(0, 0, 0), true, Vector3d(0.25, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3d point;
        ASSERT_EQ(LightSpace::ClipRayByBox(c.origin, c.direction, box, point), c.hits);
        if (c.hits)
        {
            EXPECT_NEAR((point - c.point).Length(), 0.0, 1e-12);
        }
    }
    double t0 = 0.0;
    double t1 = 1.0;
    EXPECT_FALSE(LightSpace::ClipTest(0.0, -1.0, t0, t1)) << "parallel and outside";
    EXPECT_TRUE(LightSpace::ClipTest(-2.0, -1.0, t0, t1));
    EXPECT_EQ(t0, 0.5);
    EXPECT_TRUE(LightSpace::ClipTest(4.0, 3.0, t0, t1));
    EXPECT_EQ(t1, 0.75);
}

TEST(LightSpaceTest, TheFocusedVolumeLiesInTheSceneBox)
{
    // A box off the origin: what the camera sees of it, and that moved to its
    // boundary against the light.
    const Fitted fitted = Fit(Vector3d(10, 2, 20), Unit(Vector3d(0, -0.2, -1)), Vector3d(0, 1, 0),
        Unit(Vector3d(0.3, -1, 0.2)), Vector3f(10.0f, 0.0f, 10.0f), 4.0f);
    ASSERT_GT(fitted.points.GetQuantity(), 0);
    for (int i = 0; i < fitted.points.GetQuantity(); ++i)
    {
        const Vector3f& p = fitted.points[i];
        EXPECT_GE(p.x, 6.0f - 1e-3f);
        EXPECT_LE(p.x, 14.0f + 1e-3f);
        EXPECT_GE(p.y, -4.0f - 1e-3f);
        EXPECT_LE(p.y, 4.0f + 1e-3f);
        EXPECT_GE(p.z, 6.0f - 1e-3f);
        EXPECT_LE(p.z, 14.0f + 1e-3f);
    }
    // The extruded half ends on the box's boundary, towards the light.
    for (int i = fitted.points.GetQuantity() / 2; i < fitted.points.GetQuantity(); ++i)
    {
        const Vector3f& p = fitted.points[i];
        const float distance = std::min({std::fabs(p.x - 6.0f), std::fabs(p.x - 14.0f), std::fabs(p.y + 4.0f),
            std::fabs(p.y - 4.0f), std::fabs(p.z - 6.0f), std::fabs(p.z - 14.0f)});
        EXPECT_LT(distance, 1e-3f) << i;
    }

    Array<Vector3f> none(0, 1);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    ShadowMapEffect::ComputeFocusedLightVolume(identity, down, nullptr, none);
    EXPECT_EQ(none.GetQuantity(), 0);
}

TEST(LightSpaceTest, EveryVisiblePointIsExtrudedAgainstTheLight)
{
    // The view volume is the cube of half size 0.5 inside the scene box of half
    // size 2; a light shining down moves each of its points up to the box's top.
    Matrix half = LightSpace::Identity();
    for (int i = 0; i < 3; ++i)
    {
        half[5 * i] = 0.5;
    }
    const ConvexBody::Box box{Vector3d(-2, -2, -2), Vector3d(2, 2, 2)};
    ConvexBody body;
    std::vector<Vector3d> points;
    LightSpace::ComputeFocusedLightVolumePoints(half, Vector3d(0, -1, 0), box, body, points);
    ASSERT_EQ(points.size(), 48u) << "six faces of four points, then as many extruded";
    for (std::size_t i = 0; i < 24; ++i)
    {
        EXPECT_EQ(std::fabs(points[i].y), 0.5) << i;
        EXPECT_EQ(points[24 + i].x, points[i].x) << i;
        EXPECT_EQ(points[24 + i].y, 2.0) << i;
        EXPECT_EQ(points[24 + i].z, points[i].z) << i;
    }
}

TEST(LightSpaceTest, TheLightMatricesOfAWorkedExample)
{
    // Eye at the origin looking down at 45 degrees (sin g = 1/sqrt 2), light
    // straight down; the points, around the view axis (0, 0, -1), make the up
    // vector ((l x d) x l) = (0, 0, -1), so the first light view takes p to
    // (x, -z, y): depth d = 3 - 1 = 2. Then z_n = sqrt 2, z_f = 2 sqrt 2,
    // n = (sqrt 2 + 2) / sin g = 2 + 2 sqrt 2 and f = n + 2; the eye moves back to
    // (0, 0, n - 1). Warped, the points span x and z within +-1/n and y within +-1,
    // so the fit scales x and z by n.
    const std::vector<Vector3d> points = {Vector3d(-1, -1, -1), Vector3d(1, 1, -1), Vector3d(-1, 1, -3),
        Vector3d(1, -1, -3)};
    const double root2 = std::sqrt(2.0);
    const double n = 2.0 + 2.0 * root2;
    const Vector3d view = Unit(Vector3d(0, -1, -1));
    Matrix lightView{};
    Matrix lightProjection{};
    LightSpace::ComputeLightMatrices(points, Vector3d(0, 0, 0), view, Vector3d(0, -1, 0), lightView, lightProjection);
    const Matrix expectedView = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, n - 1.0, 0, 1};
    // W x F x diag(1, 1, -1, 1), with (f + n) / (f - n) = n + 1 and
    // -2 f n / (f - n) = -n (n + 2) = -(16 + 12 sqrt 2).
    const Matrix expectedProjection = {n, 0, 0, 0, 0, n + 1.0, 0, 1, 0, 0, -n, 0, 0, -(16.0 + 12.0 * root2), 0, 0};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(lightView[i], expectedView[i], 1e-9) << "view " << i;
        EXPECT_NEAR(lightProjection[i], expectedProjection[i], 1e-9) << "projection " << i;
    }
}

TEST(LightSpaceTest, TheFittedPointsFillTheUnitCubeUnderTheLightMatrices)
{
    std::mt19937 generator(17);
    std::uniform_real_distribution<double> symmetric(-1.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int seen = 0;
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        const Vector3d eye(symmetric(generator) * 20, 2 + unit(generator) * 10, symmetric(generator) * 20);
        const Vector3d view = Unit(Vector3d(symmetric(generator), -0.2 - unit(generator), symmetric(generator)));
        const Vector3d light = Unit(Vector3d(symmetric(generator), -1.0, symmetric(generator)));
        const Vector3d up = Unit(Vector3d(0, 1, 0) - view * view.y);
        const Fitted fitted = Fit(eye, view, up, light, Vector3f(0.0f, 0.0f, 0.0f), 25.0f);
        if (fitted.points.GetQuantity() == 0)
        {
            continue;
        }
        ++seen;
        ExpectInUnitCube(fitted);
    }
    EXPECT_GE(seen, 30) << "cameras that see the scene";
}

TEST(LightSpaceTest, ACameraLookingAlongTheLightGetsAnOrthographicFit)
{
    const Vector3d down(0, -1, 0);
    const Fitted fitted = Fit(Vector3d(0, 10, 0), down, Vector3d(0, 0, -1), down, Vector3f(0.0f, 0.0f, 0.0f), 5.0f);
    ASSERT_GT(fitted.points.GetQuantity(), 0);
    ExpectInUnitCube(fitted);
    // Orthographic: the last column is (0, 0, 0, 1).
    EXPECT_EQ(fitted.lightProjection[3], 0.0f);
    EXPECT_EQ(fitted.lightProjection[7], 0.0f);
    EXPECT_EQ(fitted.lightProjection[11], 0.0f);
    EXPECT_EQ(fitted.lightProjection[15], 1.0f);
}

// Points without extent along an axis of the light's space are centred on it
// and not scaled: 2 / 0 there would leave no finite element in the projection.
TEST(LightSpaceTest, AnAxisWithoutExtentIsCentredAndNotScaled)
{
    const Vector3d down(0, -1, 0);
    struct Case
    {
        const char* what;
        std::vector<Vector3d> points;
        Vector3d view;
    };
    const Case cases[] = {
        {"flat ground seen along the light", {Vector3d(-2, -5, -1), Vector3d(3, -5, -2), Vector3d(1, -5, 4)}, down},
        {"a wall across the view, light from above",
            {Vector3d(0, -1, -1), Vector3d(0, 1, -1), Vector3d(0, -1, -3), Vector3d(0, 1, -3)},
            Unit(Vector3d(0, -1, -1))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix lightView{};
        Matrix lightProjection{};
        LightSpace::ComputeLightMatrices(c.points, Vector3d(0, 0, 0), c.view, down, lightView, lightProjection);
        for (int i = 0; i < 16; ++i)
        {
            ASSERT_TRUE(std::isfinite(lightView[i]) && std::isfinite(lightProjection[i])) << i;
        }
        const Matrix whole = LightSpace::MultiplyMatrix(lightView, lightProjection);
        int flat = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            double low = 0.0;
            double high = 0.0;
            for (std::size_t k = 0; k < c.points.size(); ++k)
            {
                const Vector3d p = LightSpace::Transform(whole, c.points[k]);
                const double value = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
                low = k == 0 ? value : std::min(low, value);
                high = k == 0 ? value : std::max(high, value);
            }
            EXPECT_GE(low, -1.0 - 1e-9) << axis;
            EXPECT_LE(high, 1.0 + 1e-9) << axis;
            if (high - low < 1e-9)
            {
                ++flat;
                EXPECT_NEAR(low, 0.0, 1e-9) << "a flat axis is centred: " << axis;
            }
        }
        EXPECT_EQ(flat, 1);
    }
}
