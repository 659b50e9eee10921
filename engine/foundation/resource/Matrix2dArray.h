#pragma once

#include "foundation/math/SquareMatrix.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 2x2 double matrices ("Wm3.Matrix2dArray").
class Matrix2dArray : public SharedArray<Matrix2d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Matrix2dArray(int quantity = 0, Matrix2d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Matrix2dArray);
