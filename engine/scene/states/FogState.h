#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Fog: linear between two distances, or exponential with a density, computed per vertex
// or per pixel.
class FogState : public StateRecord<FogState, GlobalState::FOG>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum DensityFunction
    {
        DF_LINEAR,
        DF_EXP,
        DF_EXPSQR
    };

    enum ApplyFunction
    {
        AF_PER_VERTEX,
        AF_PER_PIXEL
    };

    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&FogState::mEnabled, &FogState::mStart, &FogState::mEnd, &FogState::mDensity,
            &FogState::mColor, &FogState::mDensityFunction, &FogState::mApplyFunction);
    }

    bool mEnabled = false;
    float mStart = 0.0f;
    float mEnd = 1.0f;
    float mDensity = 1.0f;
    ColorRGBA mColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    int mDensityFunction = DF_LINEAR;
    int mApplyFunction = AF_PER_VERTEX;
};

}

WM3_REGISTER_CLASS(Wm3::FogState);
WM3_REGISTER_DEFAULT_STATE(Wm3::FogState);
