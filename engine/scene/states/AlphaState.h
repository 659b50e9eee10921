/*
 * Declares the blending and alpha-test settings as a state record. Fields lists the members as
 * member pointers in the record's order. By default both blending and the test are off. The blend
 * factors are preset to source alpha and one minus source alpha, so enabling blending alone gives
 * that mix.
 */
#pragma once

#include "scene/states/StateRecord.h"

namespace Wm3
{

// Blending of the drawn colour with the frame buffer's, and the alpha test.
class AlphaState : public StateRecord<AlphaState, GlobalState::ALPHA>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Source factors of blending.
    enum SrcBlendMode
    {
        SBF_ZERO,
        SBF_ONE,
        SBF_DST_COLOR,
        SBF_ONE_MINUS_DST_COLOR,
        SBF_SRC_ALPHA,
        SBF_ONE_MINUS_SRC_ALPHA,
        SBF_DST_ALPHA,
        SBF_ONE_MINUS_DST_ALPHA,
        SBF_SRC_ALPHA_SATURATE,
        SBF_CONSTANT_COLOR,
        SBF_ONE_MINUS_CONSTANT_COLOR,
        SBF_CONSTANT_ALPHA,
        SBF_ONE_MINUS_CONSTANT_ALPHA
    };

    // Destination factors of blending.
    enum DstBlendMode
    {
        DBF_ZERO,
        DBF_ONE,
        DBF_SRC_COLOR,
        DBF_ONE_MINUS_SRC_COLOR,
        DBF_SRC_ALPHA,
        DBF_ONE_MINUS_SRC_ALPHA,
        DBF_DST_ALPHA,
        DBF_ONE_MINUS_DST_ALPHA,
        DBF_CONSTANT_COLOR,
        DBF_ONE_MINUS_CONSTANT_COLOR,
        DBF_CONSTANT_ALPHA,
        DBF_ONE_MINUS_CONSTANT_ALPHA
    };

    // The record's fields, in order.
    static constexpr auto Fields()
    {
        // A member left out of this tuple is not part of the record, and reordering it reorders
        // the record.
        return std::make_tuple(&AlphaState::mBlendEnabled, &AlphaState::mSrcBlend, &AlphaState::mDstBlend,
            &AlphaState::mTestEnabled, &AlphaState::mTest, &AlphaState::mReference);
    }

    bool mBlendEnabled = false;
    // Stored as int, with values taken from SrcBlendMode; mDstBlend takes its values from
    // DstBlendMode.
    int mSrcBlend = SBF_SRC_ALPHA;
    int mDstBlend = DBF_ONE_MINUS_SRC_ALPHA;
    bool mTestEnabled = false;
    // The comparison defaults to CF_ALWAYS, and the value it compares against is mReference, which
    // defaults to 0.
    int mTest = CF_ALWAYS;
    float mReference = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::AlphaState);
WM3_REGISTER_DEFAULT_STATE(Wm3::AlphaState);
