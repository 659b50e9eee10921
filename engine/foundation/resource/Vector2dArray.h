#pragma once

#include "foundation/math/Vector2d.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 2-D double vectors ("Wm3.Vector2dArray").
class Vector2dArray : public SharedArray<Vector2d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Vector2dArray(int quantity = 0, Vector2d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Vector2dArray);
