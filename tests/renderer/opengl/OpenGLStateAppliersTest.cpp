/*
 * Drives each renderer state setter and reads the fixed-function GL state back, pinning how scene
 * state codes map to GL enums. Each test fills a state object, passes it to the matching
 * Set...State call on the fixture's renderer, and then queries GL directly, so every expectation
 * depends on that call having just run against the current context. Several cases also pin what a
 * disabled or out-of-range state leaves behind: values from the previous call, or GL's own initial
 * settings.
 */
#include "RendererFixture.h"
#include "foundation/object/SmartPointer.h"
#include "renderer/opengl/GLImports.h"
#include "scene/states/AlphaState.h"
#include "scene/states/ColorState.h"
#include "scene/states/CullState.h"
#include "scene/states/DitherState.h"
#include "scene/states/FogState.h"
#include "scene/states/MaterialState.h"
#include "scene/states/ShadeState.h"
#include "scene/states/StencilBufferState.h"
#include "scene/states/WireframeState.h"
#include "scene/states/ZBiasState.h"
#include "scene/states/ZBufferState.h"

#include <gtest/gtest.h>

namespace
{

// Reads one float of GL state; only for names that hold a single value, since glGetFloatv writes
// as many floats as the name has.
float GetFloat(GLenum name)
{
    GLfloat value = 0.0f;
    Wm3::glGetFloatv(name, &value);
    return value;
}

}

using OpenGLStateAppliersTest = RendererFixture;

TEST_F(OpenGLStateAppliersTest, DepthBufferStates)
{
    SKIP_WITHOUT_RENDERER();
    // One row per case: the state's enabled, writable and compare inputs, then the expected
    // GL_DEPTH_TEST switch and depth function.
    struct Case
    {
        bool mEnabled, mWritable;
        int mCompare;
        bool mTest;
        GLint mFunction;
    };
    // A disabled state and the compare codes 8 and -1 all expect the test off with GL_ALWAYS, so a
    // code with no function behaves like disabling.
    const Case cases[] = {
        {true, true, Wm3::ZBufferState::CF_LEQUAL, true, GL_LEQUAL},
        {true, false, Wm3::ZBufferState::CF_GREATER, true, GL_GREATER},
        {false, true, Wm3::ZBufferState::CF_LESS, false, GL_ALWAYS},
        // No compare function of that code: the test goes off.
        {true, true, 8, false, GL_ALWAYS},
        {true, true, -1, false, GL_ALWAYS},
    };
    for (const Case& c : cases)
    {
        // A fresh state for each row, so no field set for one case carries into the next.
        Wm3::SmartPointer<Wm3::ZBufferState> state(new Wm3::ZBufferState);
        state->mEnabled = c.mEnabled;
        state->mWritable = c.mWritable;
        state->mCompare = c.mCompare;
        mRenderer->SetZBufferState(state.Get());
        // Tags any failure below with the row's compare code and enabled flag.
        SCOPED_TRACE(testing::Message() << "compare " << c.mCompare << " enabled " << c.mEnabled);
        EXPECT_EQ(Wm3::glIsEnabled(GL_DEPTH_TEST), c.mTest);
        EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), c.mFunction);
        // The write mask follows mWritable even when the depth test is off, as in the third row.
        EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), c.mWritable ? 1 : 0);
    }
}

TEST_F(OpenGLStateAppliersTest, CullStatesFollowTheReverseFlag)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::CullState> state(new Wm3::CullState);
    state->mCullFace = Wm3::CullState::CT_BACK;
    state->mFrontFace = Wm3::CullState::FT_CW;
    mRenderer->SetCullState(state.Get());
    EXPECT_TRUE(Wm3::glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(GetInteger(GL_FRONT_FACE), GL_CW);

    // With the reverse flag set, CT_BACK becomes GL_FRONT. The face mode is still written while
    // culling is disabled, which is why GL_CULL_FACE_MODE changes even as GL_CULL_FACE goes off.
    mRenderer->mReverseCull = true;
    state->mEnabled = false;
    mRenderer->SetCullState(state.Get());
    EXPECT_FALSE(Wm3::glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_FRONT);
}

TEST_F(OpenGLStateAppliersTest, DepthBiasAndTheSlopeFactor)
{
    SKIP_WITHOUT_RENDERER();
    struct Case
    {
        float mDepthBias, mSlope;
        bool mEnabled;
        float mUnits, mFactor;
    };
    // Rows traced: bias 2 and slope 0 give units 2 and factor 0; bias 0 and slope 1 give units 0
    // and factor -1, so the factor is the negated slope; with both zero the offset is disabled and
    // the read-back stays at the second row's 0 and -1.
    const Case cases[] = {{2.0f, 0.0f, true, 2.0f, 0.0f}, {0.0f, 1.0f, true, 0.0f, -1.0f},
        {0.0f, 0.0f, false, 0.0f, -1.0f}};
    // One state object serves every row, so each call passes the same pointer and the expectations
    // show that every call still takes effect.
    Wm3::SmartPointer<Wm3::ZBiasState> state(new Wm3::ZBiasState);
    for (const Case& c : cases)
    {
        state->mDepthBias = c.mDepthBias;
        state->mSlopeScaleBias = c.mSlope;
        mRenderer->SetZBiasState(state.Get());
        SCOPED_TRACE(testing::Message() << "bias " << c.mDepthBias << " slope " << c.mSlope);
        EXPECT_EQ(Wm3::glIsEnabled(GL_POLYGON_OFFSET_FILL), c.mEnabled);
        // A disabled offset keeps the values of the last enabled one.
        EXPECT_FLOAT_EQ(GetFloat(GL_POLYGON_OFFSET_UNITS), c.mUnits);
        EXPECT_FLOAT_EQ(GetFloat(GL_POLYGON_OFFSET_FACTOR), c.mFactor);
    }
}

TEST_F(OpenGLStateAppliersTest, StencilWritesOnlyTheLowestBit)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::StencilBufferState> state(new Wm3::StencilBufferState);
    state->mEnabled = true;
    state->mWriteEnabled = true;
    state->mCompare = Wm3::StencilBufferState::CF_EQUAL;
    // Reference 3 and mask 0x0F go to GL unchanged, while the write mask checked below is 1 rather
    // than all bits.
    state->mReference = 3;
    state->mMask = 0x0F;
    state->mOnFail = Wm3::StencilBufferState::OT_REPLACE;
    state->mOnZFail = Wm3::StencilBufferState::OT_INCREMENT;
    state->mOnZPass = Wm3::StencilBufferState::OT_INVERT;
    mRenderer->SetStencilBufferState(state.Get());
    EXPECT_TRUE(Wm3::glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(GetInteger(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(GetInteger(GL_STENCIL_REF), 3);
    EXPECT_EQ(GetInteger(GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(GetInteger(GL_STENCIL_FAIL), GL_REPLACE);
    EXPECT_EQ(GetInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR);
    EXPECT_EQ(GetInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_INVERT);
    EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 1);

    state->mEnabled = false;
    state->mWriteEnabled = false;
    mRenderer->SetStencilBufferState(state.Get());
    EXPECT_FALSE(Wm3::glIsEnabled(GL_STENCIL_TEST));
    // With writes disabled the stencil write mask drops to 0.
    EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0);
}

TEST_F(OpenGLStateAppliersTest, FogIsSetWhenEnabledAndOnlySwitchedOffOtherwise)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::FogState> state(new Wm3::FogState);
    state->mEnabled = true;
    state->mStart = 2.0f;
    state->mEnd = 9.0f;
    state->mDensity = 0.5f;
    state->mColor = Wm3::ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    state->mDensityFunction = Wm3::FogState::DF_EXPSQR;
    state->mApplyFunction = Wm3::FogState::AF_PER_PIXEL;
    mRenderer->SetFogState(state.Get());
    EXPECT_TRUE(Wm3::glIsEnabled(GL_FOG));
    EXPECT_FLOAT_EQ(GetFloat(GL_FOG_START), 2.0f);
    EXPECT_FLOAT_EQ(GetFloat(GL_FOG_END), 9.0f);
    EXPECT_FLOAT_EQ(GetFloat(GL_FOG_DENSITY), 0.5f);
    // DF_EXPSQR maps to GL_EXP2, and per-pixel application to the GL_NICEST fog hint.
    EXPECT_EQ(GetInteger(GL_FOG_MODE), GL_EXP2);
    EXPECT_EQ(GetInteger(GL_FOG_HINT), GL_NICEST);

    // A default FogState is expected to turn fog off; since it only switches GL_FOG off, the first
    // state's colour (green 0.5) is still read back.
    Wm3::SmartPointer<Wm3::FogState> off(new Wm3::FogState);
    mRenderer->SetFogState(off.Get());
    EXPECT_FALSE(Wm3::glIsEnabled(GL_FOG));
    GLfloat color[4] = {};
    Wm3::glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
}

TEST_F(OpenGLStateAppliersTest, BlendingAlphaTestMaterialAndTheRest)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::AlphaState> alpha(new Wm3::AlphaState);
    alpha->mBlendEnabled = true;
    alpha->mSrcBlend = Wm3::AlphaState::SBF_ONE_MINUS_CONSTANT_ALPHA;
    alpha->mDstBlend = Wm3::AlphaState::DBF_SRC_COLOR;
    alpha->mTestEnabled = true;
    alpha->mTest = Wm3::AlphaState::CF_GEQUAL;
    alpha->mReference = 0.5f;
    mRenderer->SetAlphaState(alpha.Get());
    EXPECT_TRUE(Wm3::glIsEnabled(GL_BLEND));
    // Both blend factors and the alpha test function pass through their tables to the matching GL
    // enums.
    EXPECT_EQ(GetInteger(GL_BLEND_SRC), GL_ONE_MINUS_CONSTANT_ALPHA);
    EXPECT_EQ(GetInteger(GL_BLEND_DST), GL_SRC_COLOR);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(GetInteger(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), 0.5f);

    Wm3::SmartPointer<Wm3::MaterialState> material(new Wm3::MaterialState);
    material->mDiffuse = Wm3::ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    material->mShininess = 12.0f;
    mRenderer->SetMaterialState(material.Get());
    GLfloat diffuse[4] = {};
    // Material values are read back from the front face; only the diffuse blue channel and the
    // shininess are checked.
    Wm3::glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[2], 0.3f);
    GLfloat shininess = 0.0f;
    Wm3::glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 12.0f);

    Wm3::SmartPointer<Wm3::ShadeState> shade(new Wm3::ShadeState);
    shade->mShade = Wm3::ShadeState::SM_FLAT;
    mRenderer->SetShadeState(shade.Get());
    EXPECT_EQ(GetInteger(GL_SHADE_MODEL), GL_FLAT);

    Wm3::SmartPointer<Wm3::WireframeState> wireframe(new Wm3::WireframeState);
    wireframe->mEnabled = true;
    mRenderer->SetWireframeState(wireframe.Get());
    // GL_POLYGON_MODE returns two values, so the array must hold two; only the first is checked.
    GLint modes[2] = {};
    Wm3::glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);

    Wm3::SmartPointer<Wm3::DitherState> dither(new Wm3::DitherState);
    // A default DitherState is expected to leave dithering off.
    mRenderer->SetDitherState(dither.Get());
    EXPECT_FALSE(Wm3::glIsEnabled(GL_DITHER));

    Wm3::SmartPointer<Wm3::ColorState> color(new Wm3::ColorState);
    color->mColor = Wm3::ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f);
    mRenderer->SetColorState(color.Get());
    GLfloat current[4] = {};
    // The colour state sets GL's current colour; green and alpha are indices 1 and 3 of the four
    // floats.
    Wm3::glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[1], 0.25f);
    EXPECT_FLOAT_EQ(current[3], 0.75f);
}

TEST_F(OpenGLStateAppliersTest, CodesOutsideTheTablesLeaveTheSettingAlone)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::AlphaState> alpha(new Wm3::AlphaState);
    alpha->mBlendEnabled = true;
    alpha->mSrcBlend = Wm3::AlphaState::SBF_ONE;
    alpha->mDstBlend = Wm3::AlphaState::DBF_ZERO;
    // A valid first call sets GL_ONE and GL_ZERO, giving a known setting for the codes 1000 and -3
    // to leave in place.
    mRenderer->SetAlphaState(alpha.Get());
    alpha->mSrcBlend = 1000;
    alpha->mDstBlend = -3;
    mRenderer->SetAlphaState(alpha.Get());
    EXPECT_EQ(GetInteger(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(GetInteger(GL_BLEND_DST), GL_ZERO);

    Wm3::SmartPointer<Wm3::ShadeState> shade(new Wm3::ShadeState);
    // Shade code 7 is outside the table, so the shade model is expected to stay GL_SMOOTH.
    shade->mShade = 7;
    mRenderer->SetShadeState(shade.Get());
    EXPECT_EQ(GetInteger(GL_SHADE_MODEL), GL_SMOOTH);
    // No GL error either, so the unknown codes reach GL as no invalid enum.
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
