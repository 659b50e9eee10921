#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// A depth offset, in force when either value is not zero: the depth bias in units plus
// minus the slope scale times the polygon's depth slope.
class ZBiasState : public StateRecord<ZBiasState, GlobalState::ZBIAS>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&ZBiasState::mDepthBias, &ZBiasState::mSlopeScaleBias);
    }

    float mDepthBias = 0.0f;
    float mSlopeScaleBias = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::ZBiasState);
WM3_REGISTER_DEFAULT_STATE(Wm3::ZBiasState);
