#pragma once

#include "foundation/math/Vector4d.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 4-component double vectors ("Wm3.Vector4dArray").
class Vector4dArray : public SharedArray<Vector4d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Vector4dArray(int quantity = 0, Vector4d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Vector4dArray);
