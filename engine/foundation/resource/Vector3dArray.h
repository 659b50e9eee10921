#pragma once

#include "foundation/math/Vector3d.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 3-D double vectors ("Wm3.Vector3dArray").
class Vector3dArray : public SharedArray<Vector3d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Vector3dArray(int quantity = 0, Vector3d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Vector3dArray);
