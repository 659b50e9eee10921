#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Whether a geometry casts a shadow into a shadow map. No renderer applies it; the
// shadow-map effect reads it. The flag is kept and saved; nothing reads it.
class ShadowState : public StateRecord<ShadowState, GlobalState::SHADOW>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&ShadowState::mCastShadow, &ShadowState::mFlag);
    }

    bool mCastShadow = false;
    bool mFlag = false;
};

}

WM3_REGISTER_CLASS(Wm3::ShadowState);
WM3_REGISTER_DEFAULT_STATE(Wm3::ShadowState);
