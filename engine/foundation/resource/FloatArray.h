/*
 * Declares the float array type, which adds runtime type data and a factory to SharedArray.
 */
#pragma once

#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of floats ("Wm3.FloatArray").
class FloatArray : public SharedArray<float>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit FloatArray(int quantity = 0, float* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::FloatArray);
