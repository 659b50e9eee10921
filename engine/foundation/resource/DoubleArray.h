/*
 * Declares the double array type, which adds runtime type data and a factory to SharedArray.
 */
#pragma once

#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of doubles ("Wm3.DoubleArray").
class DoubleArray : public SharedArray<double>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit DoubleArray(int quantity = 0, double* data = nullptr, int usage = 1);
};

}

WM3_REGISTER_CLASS(Wm3::DoubleArray);
