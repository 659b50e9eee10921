#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// The depth test and depth writes.
class ZBufferState : public StateRecord<ZBufferState, GlobalState::ZBUFFER>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&ZBufferState::mEnabled, &ZBufferState::mWritable, &ZBufferState::mCompare);
    }

    bool mEnabled = true;
    bool mWritable = true;
    int mCompare = CF_LEQUAL;
};

}

WM3_REGISTER_CLASS(Wm3::ZBufferState);
WM3_REGISTER_DEFAULT_STATE(Wm3::ZBufferState);
