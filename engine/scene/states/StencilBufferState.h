#pragma once

#include "scene/states/StateRecord.h"

#include <cstdint>

namespace Wm3
{

// The stencil test, its operations and stencil writes.
class StencilBufferState : public StateRecord<StencilBufferState, GlobalState::STENCIL>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // What happens to the stencil value when the stencil test fails, when it
    // passes and the depth test fails, and when both pass.
    enum OperationType
    {
        OT_KEEP,
        OT_ZERO,
        OT_REPLACE,
        OT_INCREMENT,
        OT_DECREMENT,
        OT_INVERT
    };

    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&StencilBufferState::mEnabled, &StencilBufferState::mWriteEnabled,
            &StencilBufferState::mCompare, &StencilBufferState::mReference, &StencilBufferState::mMask,
            &StencilBufferState::mOnFail, &StencilBufferState::mOnZFail, &StencilBufferState::mOnZPass);
    }

    bool mEnabled = false;
    bool mWriteEnabled = false;
    int mCompare = CF_LEQUAL;
    int mReference = 0;
    std::uint32_t mMask = 0xFFFFFFFF;
    int mOnFail = OT_KEEP;
    int mOnZFail = OT_KEEP;
    int mOnZPass = OT_KEEP;
};

}

WM3_REGISTER_CLASS(Wm3::StencilBufferState);
WM3_REGISTER_DEFAULT_STATE(Wm3::StencilBufferState);
