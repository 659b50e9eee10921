/*
 * Implements the affine map Y = M X + T with its three flags. Each operation checks the identity
 * flag first, then takes either the rotation-scale path (scale, then rotate, then translate) or
 * the general-matrix path. The flags must match the fields, because nothing recomputes them; every
 * setter and Product keeps them in step.
 */
#include "foundation/math/Transformation.h"

#include <cmath>

namespace Wm3
{

Transformation::Transformation()
{
    MakeIdentity();
}

void Transformation::MakeIdentity()
{
    mMatrix = Matrix3f::Identity();
    mTranslate = Vector3f(0.0f, 0.0f, 0.0f);
    mScale = Vector3f(1.0f, 1.0f, 1.0f);
    mIsIdentity = true;
    mIsRSMatrix = true;
    mIsUniformScale = true;
}

void Transformation::SetRotate(const Matrix3f& rotate)
{
    mMatrix = rotate;
    mIsIdentity = false;
    // Leaves the scale and the uniform-scale flag as they were.
    mIsRSMatrix = true;
}

void Transformation::SetTranslate(const Vector3f& translate)
{
    mTranslate = translate;
    // The form of M is untouched, so the rotation-scale flag stays as it was.
    mIsIdentity = false;
}

void Transformation::SetScale(const Vector3f& scale)
{
    mScale = scale;
    mIsIdentity = false;
    mIsUniformScale = false;
}

void Transformation::SetUniformScale(float scale)
{
    mScale = Vector3f(scale, scale, scale);
    mIsIdentity = false;
    mIsUniformScale = true;
}

void Transformation::Set(const Matrix3f& matrix, const Vector3f& translate, const Vector3f& scale, bool isIdentity,
    bool isRSMatrix, bool isUniformScale)
{
    mMatrix = matrix;
    mTranslate = translate;
    mScale = scale;
    // The flags are taken as given, with no check against the fields.
    mIsIdentity = isIdentity;
    mIsRSMatrix = isRSMatrix;
    mIsUniformScale = isUniformScale;
}

float Transformation::GetNorm() const
{
    // A rotation keeps lengths, so the largest scale bounds the stretch.
    if (mIsRSMatrix)
    {
        return std::fmax(std::fmax(std::fabs(mScale.x), std::fabs(mScale.y)), std::fabs(mScale.z));
    }
    float norm = 0.0f;
    for (int column = 0; column < 3; ++column)
    {
        // The absolute column sum; the largest of these is the matrix 1-norm.
        float sum = std::fabs(mMatrix(0, column)) + std::fabs(mMatrix(1, column)) + std::fabs(mMatrix(2, column));
        if (sum > norm)
        {
            norm = sum;
        }
    }
    return norm;
}

Vector3f Transformation::ApplyForward(const Vector3f& point) const
{
    if (mIsIdentity)
    {
        return point;
    }
    if (mIsRSMatrix)
    {
        // X -> R (S * X) + T: each axis is scaled before rotating.
        return mMatrix.Transform(Vector3f(mScale.x * point.x, mScale.y * point.y, mScale.z * point.z)) + mTranslate;
    }
    return mMatrix.Transform(point) + mTranslate;
}

void Transformation::ApplyForward(int quantity, const Vector3f* points, Vector3f* results) const
{
    for (int i = 0; i < quantity; ++i)
    {
        results[i] = ApplyForward(points[i]);
    }
}

Vector3f Transformation::ApplyInverse(const Vector3f& point) const
{
    if (mIsIdentity)
    {
        return point;
    }
    return InvertLinear(point - mTranslate);
}

Vector3f Transformation::InvertVector(const Vector3f& vector) const
{
    if (mIsIdentity)
    {
        return vector;
    }
    return InvertLinear(vector);
}

Vector3f Transformation::InvertLinear(const Vector3f& vector) const
{
    if (!mIsRSMatrix)
    {
        // A general matrix is inverted anew on every call.
        return mMatrix.Inverse().Transform(vector);
    }
    // The transpose inverts a rotation.
    Vector3f result = mMatrix.TransformTransposed(vector);
    if (mIsUniformScale)
    {
        return result.DivideBy(mScale.x);
    }
    // One reciprocal for the three divisions.
    float sxy = mScale.x * mScale.y;
    float sxz = mScale.x * mScale.z;
    float syz = mScale.y * mScale.z;
    float inverse = 1.0f / (sxy * mScale.z);
    // S = (2, 4, 8): inverse = 1/64, and x is multiplied by 32/64 = 1/2.
    return Vector3f(result.x * syz * inverse, result.y * sxz * inverse, result.z * sxy * inverse);
}

void Transformation::Product(const Transformation& a, const Transformation& b)
{
    if (a.mIsIdentity)
    {
        *this = b;
        return;
    }
    if (b.mIsIdentity)
    {
        *this = a;
        return;
    }

    // A uniform scale commutes with Rb, so Ra sa Rb Sb = (Ra Rb)(sa Sb) stays in rotation-scale
    // form.
    if (a.mIsRSMatrix && a.mIsUniformScale && b.mIsRSMatrix)
    {
        // Every value read from a and b is copied before the setters run, since this may be a or
        // b.
        const float scaleA = a.mScale.x;
        // a is applied to b's translation: sa Ra Tb + Ta.
        const Vector3f translate = scaleA * a.mMatrix.Transform(b.mTranslate) + a.mTranslate;
        const Vector3f scaleB = b.mScale;
        const bool uniformB = b.IsUniformScale();
        SetRotate(a.mMatrix * b.mMatrix);
        SetTranslate(translate);
        if (uniformB)
        {
            SetUniformScale(scaleA * scaleB.x);
        }
        else
        {
            SetScale(scaleA * scaleB);
        }
        return;
    }

    // Both full matrices and the translation are computed before any field is written, for the
    // same aliasing reason.
    const Matrix3f matrixA = a.GetFullMatrix();
    const Matrix3f matrixB = b.GetFullMatrix();
    const Vector3f translate = matrixA.Transform(b.mTranslate) + a.mTranslate;
    mMatrix = matrixA * matrixB;
    mTranslate = translate;
    mIsIdentity = false;
    mIsRSMatrix = false;
    mIsUniformScale = false;
}

Matrix4f Transformation::GetHomogeneous() const
{
    // The uniform-scale flag, not the rotation-scale flag, decides.
    const Vector3f one(1.0f, 1.0f, 1.0f);
    if (mIsUniformScale && mScale.CompareBytes(one) != 0)
    {
        return Matrix4f::FromMatrix3AndTranslation(mMatrix.TimesDiagonal(mScale), mTranslate);
    }
    return Matrix4f::FromMatrix3AndTranslation(mMatrix, mTranslate);
}

Matrix3f Transformation::GetFullMatrix() const
{
    return mIsRSMatrix ? mMatrix.TimesDiagonal(mScale) : mMatrix;
}

}
