#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// The current drawing colour. The flag is kept and saved; nothing draws with it.
class ColorState : public StateRecord<ColorState, GlobalState::COLOR>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&ColorState::mColor, &ColorState::mFlag);
    }

    ColorRGBA mColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    bool mFlag = false;
};

}

WM3_REGISTER_CLASS(Wm3::ColorState);
WM3_REGISTER_DEFAULT_STATE(Wm3::ColorState);
