#pragma once

#include "foundation/math/SquareMatrix.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 2x2 float matrices ("Wm3.Matrix2fArray").
class Matrix2fArray : public SharedArray<Matrix2f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Matrix2fArray(int quantity = 0, Matrix2f* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Matrix2fArray);
