#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Face culling: which winding is the front and which faces are dropped.
class CullState : public StateRecord<CullState, GlobalState::CULL>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum FrontMode
    {
        FT_CCW,
        FT_CW
    };

    enum CullMode
    {
        CT_FRONT,
        CT_BACK
    };

    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&CullState::mEnabled, &CullState::mFrontFace, &CullState::mCullFace);
    }

    bool mEnabled = true;
    int mFrontFace = FT_CCW;
    int mCullFace = CT_BACK;
};

}

WM3_REGISTER_CLASS(Wm3::CullState);
WM3_REGISTER_DEFAULT_STATE(Wm3::CullState);
