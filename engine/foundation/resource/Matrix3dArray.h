#pragma once

#include "foundation/math/SquareMatrix.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 3x3 double matrices ("Wm3.Matrix3dArray").
class Matrix3dArray : public SharedArray<Matrix3d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Matrix3dArray(int quantity = 0, Matrix3d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Matrix3dArray);
