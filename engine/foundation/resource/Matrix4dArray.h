#pragma once

#include "foundation/math/SquareMatrix.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 4x4 double matrices ("Wm3.Matrix4dArray").
class Matrix4dArray : public SharedArray<Matrix4d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Matrix4dArray(int quantity = 0, Matrix4d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Matrix4dArray);
