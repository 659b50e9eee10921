/*
 * Declares the float quaternion array type on SharedArray, with runtime type data, a factory and
 * registration under its class name, and nothing more.
 */
#pragma once

#include "foundation/math/Quaternionf.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of float quaternions ("Wm3.QuaternionfArray").
class QuaternionfArray : public SharedArray<Quaternionf>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit QuaternionfArray(int quantity = 0, Quaternionf* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::QuaternionfArray);
