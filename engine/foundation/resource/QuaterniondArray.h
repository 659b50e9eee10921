/*
 * Declares the double quaternion array type on SharedArray, with runtime type data, a factory and
 * registration under its class name, and nothing more.
 */
#pragma once

#include "foundation/math/Quaterniond.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of double quaternions ("Wm3.QuaterniondArray").
class QuaterniondArray : public SharedArray<Quaterniond>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit QuaterniondArray(int quantity = 0, Quaterniond* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::QuaterniondArray);
