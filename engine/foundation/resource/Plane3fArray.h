/*
 * Declares the float plane array type on SharedArray, with runtime type data, a factory and
 * registration under its class name.
 */
#pragma once

#include "foundation/math/Plane3f.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of float planes ("Wm3.Plane3fArray").
class Plane3fArray : public SharedArray<Plane3f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit Plane3fArray(int quantity = 0, Plane3f* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::Plane3fArray);
