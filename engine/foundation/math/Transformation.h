#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/math/Vector3f.h"

namespace Wm3
{

// An affine map of points, Y = M X + T. M is either a rotation R with a per-axis
// scale S kept apart (M = R diag(S), the rotation-scale form) or a general matrix.
// Three flags let the common cases skip work: identity (every operation tests it
// first), rotation-scale, and uniform scale (the three scale components are equal
// and only the first is read). No operation reports a failure: a zero uniform scale
// inverts to FLT_MAX components and a singular general matrix to the zero matrix.
// Object files hold it as Stream::WriteTransformation writes it.
class Transformation
{
public:
    // The identity: matrix I, translation 0, scale (1, 1, 1), all three flags set.
    Transformation();
    void MakeIdentity();

    // Stores R; clears the identity flag and sets the rotation-scale flag.
    void SetRotate(const Matrix3f& rotate);
    // Clears the identity flag.
    void SetTranslate(const Vector3f& translate);
    // Clears the identity and uniform-scale flags.
    void SetScale(const Vector3f& scale);
    // S = (s, s, s); clears the identity flag and sets the uniform-scale flag.
    void SetUniformScale(float scale);

    // R in the rotation-scale form, else the general matrix M.
    const Matrix3f& GetRotate() const { return mMatrix; }
    const Vector3f& GetTranslate() const { return mTranslate; }
    const Vector3f& GetScale() const { return mScale; }
    bool IsIdentity() const { return mIsIdentity; }
    bool IsRSMatrix() const { return mIsRSMatrix; }
    // Both the rotation-scale and the uniform-scale flags.
    bool IsUniformScale() const { return mIsRSMatrix && mIsUniformScale; }
    // The uniform-scale flag alone, as stored.
    bool HasUniformScaleFlag() const { return mIsUniformScale; }

    // The largest absolute scale component in the rotation-scale form, else the
    // largest absolute column sum of the matrix.
    float GetNorm() const;

    Vector3f ApplyForward(const Vector3f& point) const;
    void ApplyForward(int quantity, const Vector3f* points, Vector3f* results) const;
    Vector3f ApplyInverse(const Vector3f& point) const;
    // ApplyInverse without the translation: for directions.
    Vector3f InvertVector(const Vector3f& vector) const;

    // this = a * b: b applied first. Rotation-scale forms whose left factor has a
    // uniform scale keep that form; any other pair becomes a general matrix with
    // all three flags clear. this may be a or b.
    void Product(const Transformation& a, const Transformation& b);

    // The 4x4 form: the 3x3 part is M diag(S) when the uniform-scale flag is set
    // and S is not bitwise (1, 1, 1), else the stored matrix unchanged; the
    // translation in the last column over the row (0, 0, 0, 1).
    Matrix4f GetHomogeneous() const;

    // Restores every field and flag as read from an object file.
    void Set(const Matrix3f& matrix, const Vector3f& translate, const Vector3f& scale, bool isIdentity,
        bool isRSMatrix, bool isUniformScale);

private:
    // M diag(S) in the rotation-scale form, else M.
    Matrix3f GetFullMatrix() const;
    // The inverse of M (or of R diag(S)) applied to a vector.
    Vector3f InvertLinear(const Vector3f& vector) const;

    Matrix3f mMatrix;
    Vector3f mTranslate;
    Vector3f mScale;
    bool mIsIdentity;
    bool mIsRSMatrix;
    bool mIsUniformScale;
};

}
