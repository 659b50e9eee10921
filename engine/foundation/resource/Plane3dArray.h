/*
 * Declares the double plane array type on SharedArray, with runtime type data, a factory and
 * registration under its class name.
 */
#pragma once

#include "foundation/math/Plane3d.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of double planes ("Wm3.Plane3dArray").
class Plane3dArray : public SharedArray<Plane3d>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Plane3dArray(int quantity = 0, Plane3d* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Plane3dArray);
