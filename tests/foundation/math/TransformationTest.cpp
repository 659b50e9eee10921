/*
 * Checks Transformation, whose expected images follow X -> R S X + T, with rotation R, scale S and
 * translation T. The tests cover the identity default, forward and inverse mapping of points and
 * directions, and inverses under a zero or singular scale. They also cover how products compose
 * and which form flags they keep, the norm, and the homogeneous 4x4 matrix. Products can leave the
 * rotate-scale form, which IsRSMatrix then reports as false. RotationScale builds rotated and
 * scaled cases, and SamplePoints supplies the shared probe points.
 */
#include "foundation/math/Transformation.h"

#include "MathTestSupport.h"
#include "foundation/math/Mathf.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

using MathTest::Near;
using Wm3::Mathf;
using Wm3::Matrix3f;
using Wm3::Matrix4f;
using Wm3::Transformation;
using Wm3::Vector3f;

namespace
{

const Vector3f kAxisZ(0.0f, 0.0f, 1.0f);

// Rotation by a quarter turn about z, then the given scale and translation.
Transformation RotationScale(float angle, const Vector3f& scale, bool uniform, const Vector3f& translate)
{
    Transformation t;
    // The angle is in radians about z, so Mathf::HALF_PI in the cases is a quarter turn.
    t.SetRotate(Matrix3f::FromAxisAngle(kAxisZ, angle));
    // With uniform set, only scale.x is used, through SetUniformScale; otherwise the whole vector
    // goes to SetScale.
    if (uniform)
    {
        t.SetUniformScale(scale.x);
    }
    else
    {
        t.SetScale(scale);
    }
    t.SetTranslate(translate);
    return t;
}

// A function-local static built on first use, so every call returns the same four points and
// data() stays valid. The count matches images[4] below.
const std::vector<Vector3f>& SamplePoints()
{
    static const std::vector<Vector3f> points = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {-2.0f, 0.5f, 3.0f}, {10.0f, -7.0f, 0.25f}};
    return points;
}

}

TEST(TransformationTest, TheDefaultIsTheIdentity)
{
    Transformation t;
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_TRUE(t.IsRSMatrix());
    EXPECT_TRUE(t.IsUniformScale());
    EXPECT_EQ(t.GetNorm(), 1.0f);
    const Vector3f p(3.0f, -4.0f, 5.0f);
    // Tolerance 0: the identity must map points exactly, in both directions.
    EXPECT_TRUE(Near(t.ApplyForward(p), p, 0.0f));
    EXPECT_TRUE(Near(t.ApplyInverse(p), p, 0.0f));
    // Only the diagonal is set here; every other entry comes from the default Matrix4f
    // constructor.
    Matrix4f identity;
    for (int i = 0; i < 4; ++i)
    {
        identity(i, i) = 1.0f;
    }
    EXPECT_TRUE(Near(t.GetHomogeneous(), identity, 0.0f));

    t.SetTranslate(p);
    // MakeIdentity must also clear the translation set just above.
    t.MakeIdentity();
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_TRUE(Near(t.ApplyForward(p), p, 0.0f));
}

TEST(TransformationTest, ForwardAndInverseMapPoints)
{
    struct Case
    {
        const char* what;
        Transformation t;
        Vector3f point;
        Vector3f image;
    };
    Transformation translate;
    translate.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Transformation nonUniform;
    nonUniform.SetScale(Vector3f(2.0f, 4.0f, 8.0f));
    Transformation general;
    general.Product(nonUniform, translate);
    // Each image is R S point + T. For the quarter turn with uniform scale 2, (1, 3, 1) scales to
    // (2, 6, 2), turns to (-6, 2, 2) and shifts by (1, 0, 0) to (-5, 2, 2).
    const Case cases[] = {
        {"translation", translate, {1.0f, 1.0f, 1.0f}, {2.0f, 3.0f, 4.0f}},
        {"non-uniform scale", nonUniform, {1.0f, 1.0f, 1.0f}, {2.0f, 4.0f, 8.0f}},
        // x scaled by 2 and turned onto y; y scaled by 2 and turned onto -x.
        {"rotation, uniform scale, translation", RotationScale(Mathf::HALF_PI, {2.0f, 2.0f, 2.0f}, true, {1.0f, 0.0f, 0.0f}),
            {1.0f, 3.0f, 1.0f}, {-5.0f, 2.0f, 2.0f}},
        {"rotation, non-uniform scale", RotationScale(Mathf::HALF_PI, {2.0f, 3.0f, 4.0f}, false, {0.0f, 0.0f, 1.0f}),
            {1.0f, 1.0f, 1.0f}, {-3.0f, 2.0f, 5.0f}},
        // diag(2, 4, 8) (X + (1, 2, 3)).
        {"general matrix", general, {1.0f, 1.0f, 1.0f}, {4.0f, 12.0f, 32.0f}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Near(c.t.ApplyForward(c.point), c.image, 1e-5f)) << c.what;
        EXPECT_TRUE(Near(c.t.ApplyInverse(c.image), c.point, 1e-5f)) << c.what;
        // A direction ignores the translation.
        const Vector3f origin = c.t.ApplyForward(Vector3f(0.0f, 0.0f, 0.0f));
        // Subtracting the image of the origin removes T and leaves the image of point as a
        // direction, which InvertVector must take back to point.
        EXPECT_TRUE(Near(c.t.InvertVector(c.image - origin), c.point, 1e-5f)) << c.what;
    }

    Vector3f images[4];
    // The array form must give each image exactly as the single-point form does.
    general.ApplyForward(static_cast<int>(SamplePoints().size()), SamplePoints().data(), images);
    for (std::size_t i = 0; i < SamplePoints().size(); ++i)
    {
        EXPECT_TRUE(Near(images[i], general.ApplyForward(SamplePoints()[i]), 0.0f)) << i;
    }
}

TEST(TransformationTest, DegenerateInversesGiveFltMaxOrZero)
{
    // A zero uniform scale divides by zero; a singular general matrix has the zero
    // matrix as inverse.
    Transformation zeroScale;
    zeroScale.SetUniformScale(0.0f);
    // The inverse divides by the scale 0, and every component comes out as FLT_MAX, as with
    // Vector3f division by zero.
    EXPECT_TRUE(Near(zeroScale.ApplyInverse(Vector3f(1.0f, 2.0f, 3.0f)), Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), 0.0f));

    Transformation flatten;
    flatten.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    Transformation shift;
    shift.SetTranslate(Vector3f(1.0f, 1.0f, 1.0f));
    Transformation singular;
    // shift then flatten gives a general matrix with a zero z scale, outside the rotate-scale
    // form, and its inverse is the zero matrix.
    singular.Product(flatten, shift);
    EXPECT_FALSE(singular.IsRSMatrix());
    // Points and directions alike map to zero through that inverse.
    EXPECT_TRUE(Near(singular.ApplyInverse(Vector3f(5.0f, 6.0f, 7.0f)), Vector3f(0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_TRUE(Near(singular.InvertVector(Vector3f(5.0f, 6.0f, 7.0f)), Vector3f(0.0f, 0.0f, 0.0f), 0.0f));
}

TEST(TransformationTest, ProductsApplyTheRightFactorFirst)
{
    // rotationScale and uniform are the flags the product a * b is expected to keep. A uniform
    // left factor keeps the rotate-scale form even when the right factor is non-uniform. A
    // non-uniform, rotated left factor followed by either rotated right factor loses it.
    struct Case
    {
        const char* what;
        Transformation a;
        Transformation b;
        bool rotationScale;
        bool uniform;
    };
    const Transformation identity;
    const Transformation uniform2 = RotationScale(Mathf::HALF_PI, {2.0f, 2.0f, 2.0f}, true, {1.0f, 2.0f, 3.0f});
    const Transformation uniform3 = RotationScale(0.5f, {3.0f, 3.0f, 3.0f}, true, {-1.0f, 0.0f, 4.0f});
    const Transformation nonUniform = RotationScale(-1.0f, {1.0f, 2.0f, 0.5f}, false, {0.0f, 5.0f, 0.0f});
    const Case cases[] = {
        {"identity on the left", identity, nonUniform, true, false},
        {"identity on the right", uniform2, identity, true, true},
        {"uniform times uniform", uniform2, uniform3, true, true},
        {"uniform times non-uniform", uniform2, nonUniform, true, false},
        {"non-uniform times uniform", nonUniform, uniform3, false, false},
        {"non-uniform times non-uniform", nonUniform, nonUniform, false, false},
    };
    for (const Case& c : cases)
    {
        Transformation product;
        product.Product(c.a, c.b);
        EXPECT_EQ(product.IsRSMatrix(), c.rotationScale) << c.what;
        EXPECT_EQ(product.IsUniformScale(), c.uniform) << c.what;
        EXPECT_FALSE(product.IsIdentity()) << c.what;
        for (const Vector3f& p : SamplePoints())
        {
            // The product must equal applying b first and then a.
            EXPECT_TRUE(Near(product.ApplyForward(p), c.a.ApplyForward(c.b.ApplyForward(p)), 1e-4f)) << c.what;
            // The tolerance is 1e-4 because sample coordinates reach 10 and the scales multiply
            // them up.
            EXPECT_TRUE(Near(product.ApplyInverse(product.ApplyForward(p)), p, 1e-4f)) << c.what;
        }
    }

    // Uniform scales 2 and 3 multiply; the translation is 2 (Ra Tb) + Ta.
    Transformation product;
    product.Product(uniform2, uniform3);
    // 2 * 3 = 6 is exact in float, so EXPECT_EQ can be used.
    EXPECT_EQ(product.GetScale().x, 6.0f);
    EXPECT_TRUE(Near(product.GetTranslate(),
        2.0f * uniform2.GetRotate().Transform(uniform3.GetTranslate()) + uniform2.GetTranslate(), 0.0f));

    // Either operand may be the result.
    Transformation inPlace = uniform2;
    // The product writes into one of its own operands, and it must match the same product written
    // into a separate object.
    inPlace.Product(inPlace, nonUniform);
    Transformation separate;
    separate.Product(uniform2, nonUniform);
    EXPECT_TRUE(Near(inPlace.ApplyForward(SamplePoints()[2]), separate.ApplyForward(SamplePoints()[2]), 0.0f));
}

TEST(TransformationTest, NormIsTheLargestScaleOrColumnSum)
{
    // In rotate-scale form, the norm is the largest absolute scale: |-5| = 5.
    EXPECT_EQ(RotationScale(0.3f, {1.0f, -5.0f, 2.0f}, false, {}).GetNorm(), 5.0f);
    Transformation general;
    // The unrotated diag(1, -5, 2) times diag(3, 1, 1) is diag(3, -5, 2), whose largest absolute
    // column sum is also 5.
    general.Product(RotationScale(0.0f, {1.0f, -5.0f, 2.0f}, false, {}), RotationScale(0.0f, {3.0f, 1.0f, 1.0f}, false, {}));
    EXPECT_EQ(general.GetNorm(), 5.0f);
    // Columns (2, 1, 0), (-3, 4, 0), (0, 0, 1): the largest absolute sum is 7.
    Transformation sheared;
    Transformation shear = RotationScale(0.0f, {1.0f, 1.0f, 1.0f}, false, {});
    // SetRotate accepts a matrix that is not a rotation, and with unit scale that matrix stands as
    // the shear.
    shear.SetRotate(Matrix3f(2.0f, -3.0f, 0.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    sheared.Product(shear, RotationScale(0.0f, {1.0f, 1.0f, 1.0f}, false, {}));
    // The absolute row sums would be 5, 5 and 1, so the answer 7 shows that the norm sums columns.
    EXPECT_EQ(sheared.GetNorm(), 7.0f);
}

TEST(TransformationTest, HomogeneousMatrixMultipliesTheScaleInOnlyWithTheUniformFlag)
{
    struct Case
    {
        const char* what;
        Transformation t;
        Matrix3f upperLeft;
    };
    const Matrix3f rotation = Matrix3f::FromAxisAngle(kAxisZ, 0.5f);
    Transformation nonUniform;
    nonUniform.SetScale(Vector3f(2.0f, 4.0f, 8.0f));
    // For the non-uniform scale (2, 4, 8) without rotation, the upper-left block is expected to be
    // the bare identity, without the scale. A uniform scale is multiplied into the rotation, and
    // scale 1 leaves the rotation alone.
    const Case cases[] = {
        {"non-uniform scale", nonUniform, Matrix3f::Identity()},
        {"uniform scale 2", RotationScale(0.5f, {2.0f, 2.0f, 2.0f}, true, {1.0f, 2.0f, 3.0f}),
            rotation.TimesDiagonal(Vector3f(2.0f, 2.0f, 2.0f))},
        {"uniform scale 1", RotationScale(0.5f, {1.0f, 1.0f, 1.0f}, true, {1.0f, 2.0f, 3.0f}), rotation},
    };
    for (const Case& c : cases)
    {
        const Matrix4f h = c.t.GetHomogeneous();
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                EXPECT_FLOAT_EQ(h(row, column), c.upperLeft(row, column)) << c.what << " " << row << column;
            }
            // The fourth column carries the translation unchanged, and the bottom row must be (0,
            // 0, 0, 1).
            EXPECT_EQ(h(row, 3), c.t.GetTranslate()[row]) << c.what;
            EXPECT_EQ(h(3, row), 0.0f) << c.what;
        }
        EXPECT_EQ(h(3, 3), 1.0f) << c.what;
    }
}
