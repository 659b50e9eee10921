#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Polygons drawn as lines on both sides.
class WireframeState : public StateRecord<WireframeState, GlobalState::WIREFRAME>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&WireframeState::mEnabled);
    }

    bool mEnabled = false;
};

}

WM3_REGISTER_CLASS(Wm3::WireframeState);
WM3_REGISTER_DEFAULT_STATE(Wm3::WireframeState);
