/*
 * Turns column-major GL matrices into the row-per-register layout shader constants use, and
 * supplies the inverse and product the options need. Write first transposes into a local row array
 * and applies the option to that array, so the inverse is taken of the row-order matrix. Invert
 * and Multiply build into locals and copy out last, which lets the output alias an input.
 */
#include "renderer/opengl/effects/ConstantMatrix.h"

#include <cmath>
#include <algorithm>
#include <utility>

namespace Wm3
{

namespace
{

// Compared with |det|: a uniform scale of 0.03 has det 2.7e-5 and inverts, while one of 0.005 has
// det 1.25e-7 and gives the zero matrix.
constexpr float SINGULAR_DETERMINANT = 1e-6f;

void Transpose(float m[16])
{
    for (int r = 0; r < 4; ++r)
    {
        // Starting at r + 1 visits each off-diagonal pair once; starting at 0 would swap every
        // pair twice and change nothing.
        for (int c = r + 1; c < 4; ++c)
        {
            std::swap(m[r * 4 + c], m[c * 4 + r]);
        }
    }
}

}

void ConstantMatrix::Write(const float columnMajor[16], int option, float destination[16])
{
    float rows[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // A translation at columnMajor 12, 13 and 14 lands at rows 3, 7 and 11, the last entry
            // of registers 0 to 2.
            rows[r * 4 + c] = columnMajor[c * 4 + r];
        }
    }
    switch (option)
    {
    case TRANSPOSE:
        Transpose(rows);
        break;
    case INVERT:
        // Input and output may be the same array, since Invert writes its output only at the end.
        Invert(rows, rows);
        break;
    case INVERT_TRANSPOSE:
        Invert(rows, rows);
        Transpose(rows);
        break;
    default:
        break;
    }
    std::copy(rows, rows + 16, destination);
}

void ConstantMatrix::Invert(const float matrix[16], float inverse[16])
{
    const float* m = matrix;
    // a0..a5 are the 2x2 minors of rows 0 and 1, b0..b5 those of rows 2 and 3; their pairing is
    // the determinant, and the same minors give every cofactor.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    float result[16] = {};
    if (std::fabs(det) > SINGULAR_DETERMINANT)
    {
        result[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
        result[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
        result[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
        result[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
        result[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
        result[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
        result[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
        result[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
        result[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
        result[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
        result[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
        result[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
        result[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
        result[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
        result[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
        result[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;
        for (float& value : result)
        {
            value /= det;
        }
    }
    std::copy(result, result + 16, inverse);
}

void ConstantMatrix::Multiply(const float a[16], const float b[16], float product[16])
{
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                // a[k * 4 + r] is a's row r, column k, and b[c * 4 + k] is b's row k, column c.
                sum += a[k * 4 + r] * b[c * 4 + k];
            }
            result[c * 4 + r] = sum;
        }
    }
    std::copy(result, result + 16, product);
}

}
