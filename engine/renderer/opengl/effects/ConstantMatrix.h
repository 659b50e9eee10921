#pragma once

namespace Wm3
{

// A GL matrix as a shader constant: register k holds row k.
class ConstantMatrix
{
public:
    enum Option
    {
        TRANSPOSE = 1,
        INVERT = 2,
        INVERT_TRANSPOSE = 3
    };

    // The column-major matrix in row order, then transposed (1), inverted (2) or
    // inverted and transposed (3); any other option leaves it in row order.
    static void Write(const float columnMajor[16], int option, float destination[16]);
    // The inverse by cofactors; zero when |det| is at or below 1e-6.
    static void Invert(const float matrix[16], float inverse[16]);
    // a x b, all three in the same order (column-major here).
    static void Multiply(const float a[16], const float b[16], float product[16]);
};

}
