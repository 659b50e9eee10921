#pragma once

#include "foundation/math/Matrix4f.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 4x4 float matrices ("Wm3.Matrix4fArray").
class Matrix4fArray : public SharedArray<Matrix4f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Matrix4fArray(int quantity = 0, Matrix4f* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Matrix4fArray);
