#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Dithering of the drawn colours.
class DitherState : public StateRecord<DitherState, GlobalState::DITHER>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&DitherState::mEnabled);
    }

    bool mEnabled = false;
};

}

WM3_REGISTER_CLASS(Wm3::DitherState);
WM3_REGISTER_DEFAULT_STATE(Wm3::DitherState);
