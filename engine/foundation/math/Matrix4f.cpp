/*
 * Float 4x4 matrix products, vector transforms and the assembly of an affine matrix from a 3x3
 * block and a translation, all on a row-major array of sixteen entries.
 */
#include "foundation/math/Matrix4f.h"

#include "foundation/math/Matrix3f.h"

namespace Wm3
{

Matrix4f Matrix4f::operator*(const Matrix4f& other) const
{
    Matrix4f product;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += (*this)(row, k) * other(k, column);
            }
            product(row, column) = sum;
        }
    }
    return product;
}

Vector4f Matrix4f::Transform(const Vector4f& vector) const
{
    // Copied into an array so one index loop covers x, y, z and w. A w of 1 picks up the
    // translation column; a w of 0 ignores it.
    const float in[4] = {vector.x, vector.y, vector.z, vector.w};
    float out[4];
    for (int row = 0; row < 4; ++row)
    {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            sum += (*this)(row, k) * in[k];
        }
        out[row] = sum;
    }
    return Vector4f(out[0], out[1], out[2], out[3]);
}

Matrix4f Matrix4f::FromMatrix3AndTranslation(const Matrix3f& rotation, const Vector3f& translation)
{
    // Starts from the zero matrix, so the bottom row is already 0, 0, 0 and only the corner entry
    // needs setting.
    Matrix4f result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            result(row, column) = rotation(row, column);
        }
        result(row, 3) = translation[row];
    }
    result(3, 3) = 1.0f;
    return result;
}

}
