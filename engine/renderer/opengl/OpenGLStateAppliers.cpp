/*
 * Turns the scene's render-state objects into fixed-function OpenGL calls, with one setter on
 * OpenGLRenderer for each kind of state. The integer codes held in a state index small tables of
 * GL enums through Lookup. Lookup gives nothing for a code out of range, and the GL call that code
 * would feed is then skipped. Enable folds each glEnable/glDisable pair into one call. Setters
 * that end with glGetError discard any pending GL error, so a later check does not report it.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "renderer/opengl/GLImports.h"
#include "scene/states/AlphaState.h"
#include "scene/states/ColorBufferState.h"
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

#include <iterator>
#include <optional>

// The appliers of the render states: each sets the GL state its state stands for.
// State codes come from object files: a code outside its table leaves the GL
// setting it selects as it was.

namespace Wm3
{

namespace
{

// Each enum's position is the code that stands for it, so reordering a table changes what stored
// codes mean. This table is shared by the alpha, depth and stencil tests.
constexpr GLenum COMPARE[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
    GL_ALWAYS};
// The source and destination tables differ, so one code can name different factors on each side.
// For example, code 2 is GL_DST_COLOR as a source and GL_SRC_COLOR as a destination. The source
// side has 13 entries, the destination side 12.
constexpr GLenum SOURCE_BLEND[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
    GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA};
constexpr GLenum DESTINATION_BLEND[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR,
    GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA};
constexpr GLenum FRONT_FACE[] = {GL_CCW, GL_CW};
constexpr GLenum CULL_FACE[] = {GL_FRONT, GL_BACK};
constexpr GLenum FOG_MODE[] = {GL_LINEAR, GL_EXP, GL_EXP2};
constexpr GLenum FOG_HINT[] = {GL_FASTEST, GL_NICEST};
constexpr GLenum SHADE_MODEL[] = {GL_FLAT, GL_SMOOTH};
constexpr GLenum STENCIL_OPERATION[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};

// Gives the entry for a code in [0, N) and nothing otherwise. For example, with FRONT_FACE (N =
// 2), code 1 gives GL_CW while 2 or -1 gives nothing. N is cast to int so that the comparison with
// a negative code stays signed.
template <std::size_t N>
std::optional<GLenum> Lookup(const GLenum (&table)[N], int code)
{
    if (code < 0 || code >= static_cast<int>(N))
    {
        return std::nullopt;
    }
    return table[code];
}

void Enable(GLenum capability, bool on)
{
    if (on)
    {
        glEnable(capability);
    }
    else
    {
        glDisable(capability);
    }
}

}

// Blend factors are written only when both codes are in range. A single bad code keeps the
// previous glBlendFunc pair while GL_BLEND still follows mBlendEnabled. The alpha test works the
// same way with its comparison code.
void OpenGLRenderer::SetAlphaState(AlphaState* state)
{
    Enable(GL_BLEND, state->mBlendEnabled);
    if (state->mBlendEnabled)
    {
        const auto source = Lookup(SOURCE_BLEND, state->mSrcBlend);
        const auto destination = Lookup(DESTINATION_BLEND, state->mDstBlend);
        if (source && destination)
        {
            glBlendFunc(*source, *destination);
        }
    }
    Enable(GL_ALPHA_TEST, state->mTestEnabled);
    if (state->mTestEnabled)
    {
        if (const auto compare = Lookup(COMPARE, state->mTest))
        {
            glAlphaFunc(*compare, state->mReference);
        }
    }
    glGetError();
}

// Winding and culled face are written whether or not culling is enabled, so they are already in
// place when a later state turns culling on.
void OpenGLRenderer::SetCullState(CullState* state)
{
    Enable(GL_CULL_FACE, state->mEnabled);
    if (const auto front = Lookup(FRONT_FACE, state->mFrontFace))
    {
        glFrontFace(*front);
    }
    if (auto culled = Lookup(CULL_FACE, state->mCullFace))
    {
        // With mReverseCull set, the culled face is swapped after lookup, so a state asking for
        // GL_BACK culls GL_FRONT. Winding is left as stored.
        if (mReverseCull)
        {
            culled = *culled == GL_FRONT ? GL_BACK : GL_FRONT;
        }
        glCullFace(*culled);
    }
    glGetError();
}

void OpenGLRenderer::SetDitherState(DitherState* state)
{
    Enable(GL_DITHER, state->mEnabled);
    glGetError();
}

// Disabled fog returns before any fog parameter is touched. Enabled fog rewrites start, end,
// colour and density every time, whichever density function is chosen.
void OpenGLRenderer::SetFogState(FogState* state)
{
    if (!state->mEnabled)
    {
        glDisable(GL_FOG);
        glGetError();
        return;
    }
    glEnable(GL_FOG);
    glFogf(GL_FOG_START, state->mStart);
    glFogf(GL_FOG_END, state->mEnd);
    const GLfloat color[4] = {state->mColor.r, state->mColor.g, state->mColor.b, state->mColor.a};
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_DENSITY, state->mDensity);
    if (const auto mode = Lookup(FOG_MODE, state->mDensityFunction))
    {
        // glFogi takes a GLint, hence the cast of the enum.
        glFogi(GL_FOG_MODE, static_cast<GLint>(*mode));
    }
    if (const auto hint = Lookup(FOG_HINT, state->mApplyFunction))
    {
        glHint(GL_FOG_HINT, *hint);
    }
    glGetError();
}

// All four colours and the shininess go to the front material only, so the back material keeps its
// previous values.
void OpenGLRenderer::SetMaterialState(MaterialState* state)
{
    const auto set = [](GLenum name, const ColorRGBA& color) {
        const GLfloat value[4] = {color.r, color.g, color.b, color.a};
        glMaterialfv(GL_FRONT, name, value);
    };
    set(GL_EMISSION, state->mEmissive);
    set(GL_AMBIENT, state->mAmbient);
    set(GL_DIFFUSE, state->mDiffuse);
    set(GL_SPECULAR, state->mSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, state->mShininess);
    glGetError();
}

void OpenGLRenderer::SetShadeState(ShadeState* state)
{
    if (const auto model = Lookup(SHADE_MODEL, state->mShade))
    {
        glShadeModel(*model);
    }
    glGetError();
}

// The fill mode is set for both faces at once, whatever the cull state.
void OpenGLRenderer::SetWireframeState(WireframeState* state)
{
    glPolygonMode(GL_FRONT_AND_BACK, state->mEnabled ? GL_LINE : GL_FILL);
    glGetError();
}

// An out-of-range comparison code disables the depth test just as mEnabled false does, and the
// function is then reset to GL_ALWAYS. The depth write mask follows mWritable in both branches.
void OpenGLRenderer::SetZBufferState(ZBufferState* state)
{
    const auto compare = Lookup(COMPARE, state->mCompare);
    if (state->mEnabled && compare)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(*compare);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    }
    glDepthMask(state->mWritable ? GL_TRUE : GL_FALSE);
    glGetError();
}

// One flag drives all four channels, so masks for single channels cannot be expressed through this
// state.
void OpenGLRenderer::SetColorBufferState(ColorBufferState* state)
{
    const GLboolean write = state->mColorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(write, write, write, write);
    glGetError();
}

void OpenGLRenderer::SetStencilBufferState(StencilBufferState* state)
{
    Enable(GL_STENCIL_TEST, state->mEnabled);
    if (state->mEnabled)
    {
        if (const auto compare = Lookup(COMPARE, state->mCompare))
        {
            glStencilFunc(*compare, state->mReference, state->mMask);
        }
        const auto fail = Lookup(STENCIL_OPERATION, state->mOnFail);
        const auto zFail = Lookup(STENCIL_OPERATION, state->mOnZFail);
        const auto zPass = Lookup(STENCIL_OPERATION, state->mOnZPass);
        if (fail && zFail && zPass)
        {
            glStencilOp(*fail, *zFail, *zPass);
        }
    }
    // Drawing writes the lowest stencil bit only.
    glStencilMask(state->mWriteEnabled ? 1u : 0u);
    glGetError();
}

void OpenGLRenderer::SetColorState(ColorState* state)
{
    const GLfloat color[4] = {state->mColor.r, state->mColor.g, state->mColor.b, state->mColor.a};
    glColor4fv(color);
    glGetError();
}

// The offset is switched on only when either bias is non-zero. The slope term is negated and
// passed as the factor, and the depth bias as units. For example, depth 2 and slope 1 give
// glPolygonOffset(-1, 2). Only filled polygons are offset.
void OpenGLRenderer::SetZBiasState(ZBiasState* state)
{
    if (state->mDepthBias != 0.0f || state->mSlopeScaleBias != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-state->mSlopeScaleBias, state->mDepthBias);
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

}
