#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Writes to all four colour channels, switched together.
class ColorBufferState : public StateRecord<ColorBufferState, GlobalState::COLORBUFFER>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&ColorBufferState::mColorWrite);
    }

    bool mColorWrite = true;
};

}

WM3_REGISTER_CLASS(Wm3::ColorBufferState);
WM3_REGISTER_DEFAULT_STATE(Wm3::ColorBufferState);
