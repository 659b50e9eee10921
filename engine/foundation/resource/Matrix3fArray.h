#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 3x3 float matrices ("Wm3.Matrix3fArray").
class Matrix3fArray : public SharedArray<Matrix3f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Matrix3fArray(int quantity = 0, Matrix3f* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Matrix3fArray);
