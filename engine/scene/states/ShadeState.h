/*
 * Declares the shading state: a single mode field, saved as one int32.
 */
#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Flat or smooth shading.
class ShadeState : public StateRecord<ShadeState, GlobalState::SHADE>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum ShadeMode
    {
        SM_FLAT,
        SM_SMOOTH
    };

    // The record's fields, in order.
    static constexpr auto Fields()
    {
        return std::make_tuple(&ShadeState::mShade);
    }

    // Holds an SM_ value and is written as int32, so the record after the SceneObject part is 4
    // bytes.
    int mShade = SM_SMOOTH;
};

}

WM3_REGISTER_CLASS(Wm3::ShadeState);
WM3_REGISTER_DEFAULT_STATE(Wm3::ShadeState);
