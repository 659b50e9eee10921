/*
 * Sets up the OpenGL renderer, answers its capability queries, and handles the per-frame camera,
 * the clears and pixel transfer on the current context. InitializeState must run once a context is
 * current. It forgets the state cache, applies the default states, and puts the client arrays,
 * texture units, light model and stencil range into a known condition for BeginScene and EndScene
 * to build on. The clears and pixel calls force on the GL switches they need. Afterwards they
 * restore those switches, or forget the cached states so the next draw applies them again.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "effects/shaders/BuiltInPrograms.h"
#include "foundation/logging/LogChannel.h"
#include "platform/GLContext.h"
#include "renderer/opengl/GLCapabilities.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/PixelAlignment.h"
#include "renderer/opengl/RendererLog.h"
#include "scene/camera/ParallelCamera.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/renderer/LockableEffect.h"
#include "texturing/TextureManagerImpl.h"
#include "scene/states/ColorBufferState.h"

#include <climits>
#include <cmath>
#include <iterator>

// Sections: construction; capabilities and versions; frame; pixel transfer;
// vertex data.

namespace Wm3
{

namespace
{

// The engine's matrices are row-major for column vectors; GL reads columns.
void ToColumnMajor(const Matrix4f& matrix, float* columns)
{
    // Element (row, column) goes to index 4 * column + row, so the translation in column 3 lands
    // in entries 12 to 14, where glMultMatrixf expects it.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            columns[4 * column + row] = matrix(row, column);
        }
    }
}

// Truncated toward zero; past an int's range the nearest end, and 0 for what is
// not a number (a loaded camera's viewport may hold anything).
GLint TruncateToGLint(float value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // 2^31 is the first float above INT_MAX, and every smaller float converts without overflow.
    // Example: 3e9 gives INT_MAX, and -2.7 gives -2.
    if (value >= 0x1p31f)
    {
        return INT_MAX;
    }
    return value <= -0x1p31f ? INT_MIN : static_cast<GLint>(value);
}

// The applier table of default states, the one every scene ends with.
void ApplyDefaultStates(Renderer& renderer)
{
    // Each slot of the array holds the default state of its type before the whole table is
    // applied.
    SmartPointer<GlobalState> defaults[GlobalState::MAX_STATE];
    for (int type = 0; type < GlobalState::MAX_STATE; ++type)
    {
        defaults[type] = GlobalState::GetDefault(type);
    }
    renderer.SetGlobalStates(defaults);
}

}

// ---- construction ---------------------------------------------------------------

OpenGLRenderer::OpenGLRenderer(const FrameBufferSettings& settings, int width, int height,
    TextureManagerImpl* textureManager)
    : Renderer(settings, width, height), mTextures(textureManager)
{
    // Built-in shaders made from now on carry the ARB texts.
    BuiltInPrograms::SetLanguage(BuiltInPrograms::ARB_VERTEX_PROGRAM);
    // The base class's manager pointer and mTextures name the same object; DeleteTextureManager
    // clears both.
    mTextureManager = textureManager;
    if (mTextures)
    {
        mTextures->SetRenderer(this);
    }
}

OpenGLRenderer::~OpenGLRenderer()
{
    // glGetError is an imported entry point, so its pointer is tested before the call.
    if (glGetError)
    {
        glGetError();
    }
    DeleteTextureManager();
}

void OpenGLRenderer::DeleteTextureManager()
{
    // Deleting a null pointer does nothing, so a second call only clears the pointers again.
    delete mTextures;
    mTextures = nullptr;
    mTextureManager = nullptr;
}

void OpenGLRenderer::ForgetAppliedStates()
{
    for (int type = 0; type < GlobalState::MAX_STATE; ++type)
    {
        ForgetCachedState(type);
    }
}

void OpenGLRenderer::InitializeState()
{
    // A context made current for the first time holds none of the states the
    // cache recorded.
    ForgetAppliedStates();
    // The defaults are applied after the cache is forgotten, so each one is sent to GL instead of
    // being skipped as already set.
    ApplyDefaultStates(*this);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisableClientState(GL_NORMAL_ARRAY);

    GLint value = 0;
    // Each query starts from 0, so a failing glGetIntegerv leaves a limit of 0 instead of the
    // previous value.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    mMaxTextureSize = value;
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    SetTextureUnitCount(value);
    glEnable(GL_TEXTURE_2D);

    if (!glActiveTexture)
    {
        RendererLog().Error("OpenGLRenderer: activetexture not set.");
    }
    if (!glActiveTextureARB)
    {
        RendererLog().Error("OpenGLRenderer: activetextureARB not set");
    }
    // The enable just above affects only the active unit. This loop then switches texturing and
    // coordinate arrays off on every unit the renderer counts.
    for (int unit = 0; unit < GetTextureUnitCount(); ++unit)
    {
        SetActiveTextureUnit(unit);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    mLightLimit = 8;
    const GLfloat ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Specular light is added after texturing instead of being modulated by it.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_LIGHTING);

    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // The number of distinct stencil values: 8 bits give 256, and no stencil buffer gives 0.
    mStencilRange = stencilBits >= 1 ? 1 << stencilBits : 0;
    glDisable(GL_LINE_STIPPLE);
}

// ---- capabilities and versions -----------------------------------------------------

int OpenGLRenderer::GetCapabilityLevel()
{
    const GLCapabilities capabilities = GLCapabilities::Query();
    // A unit count that is not positive is only logged; the level still comes from the
    // capabilities.
    if (capabilities.mTextureUnits <= 0)
    {
        LogError("ERROR: glGetIntegerv GL_MAX_TEXTURE_UNITS_ARB returned: %d", capabilities.mTextureUnits);
    }
    if (capabilities.DropsCombine())
    {
        mCombineSupported = false;
    }
    return capabilities.GetLevel();
}

int OpenGLRenderer::GetMajorVersion() const
{
    return IsExtensionComplete(GLGroup::VERSION_2_0) ? 2 : 1;
}

int OpenGLRenderer::GetMinorVersion() const
{
    if (IsExtensionComplete(GLGroup::VERSION_2_0))
    {
        return 0;
    }
    // The versions are checked from the highest down: the first complete group gives the minor
    // number, the base group gives 1 and none gives 0.
    static constexpr struct
    {
        GLGroup mGroup;
        int mMinor;
    } sVersions[] = {{GLGroup::VERSION_1_5, 5}, {GLGroup::VERSION_1_4, 4}, {GLGroup::VERSION_1_3, 3},
        {GLGroup::VERSION_1_2, 2}, {GLGroup::Base, 1}};
    for (const auto& version : sVersions)
    {
        if (IsExtensionComplete(version.mGroup))
        {
            return version.mMinor;
        }
    }
    return 0;
}

const char* OpenGLRenderer::GetExtensionsString() const
{
    const GLubyte* extensions = glGetString ? glGetString(GL_EXTENSIONS) : nullptr;
    // A missing entry point or a null string (no context) gives an empty string, never null.
    return extensions ? reinterpret_cast<const char*>(extensions) : "";
}

bool OpenGLRenderer::IsExtensionSupported(const char* name) const
{
    // A null or empty name is never supported.
    return name && name[0] && Platform::ListsExtension(GetExtensionsString(), name);
}

// ---- frame ------------------------------------------------------------------------------

void OpenGLRenderer::ReleaseAllResources()
{
    ReleaseHWBuffers();
    if (mTextures)
    {
        mTextures->ReleaseAllResources();
    }
}

void OpenGLRenderer::SetBackgroundColor(const ColorRGB& color)
{
    Renderer::SetBackgroundColor(color);
    // GL's clear colour needs an alpha, and the background is always opaque.
    glClearColor(color.r, color.g, color.b, 1.0f);
}

bool OpenGLRenderer::BeginScene(Camera* camera)
{
    // When the base refuses the camera, no GL state is touched and the scene count stays the same.
    if (!Renderer::BeginScene(camera))
    {
        return false;
    }
    ApplyCamera();
    ++mSceneCount;
    return true;
}

void OpenGLRenderer::EndScene()
{
    ApplyDefaultStates(*this);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    Renderer::EndScene();
}

void OpenGLRenderer::ApplyCamera()
{
    Camera* camera = GetCamera();
    // These defaults cover the whole frame and are used when there is no camera.
    float left = 0.0f;
    float right = static_cast<float>(mWidth);
    float top = static_cast<float>(mHeight);
    float bottom = 0.0f;
    if (camera && camera->IsPixelViewport())
    {
        camera->GetPixelViewport(left, right, top, bottom);
    }
    else if (camera)
    {
        // A viewport that is not in pixels is in fractions of the frame: with a width of 800, a
        // right of 0.5 becomes 400.
        camera->GetViewport(left, right, top, bottom);
        left *= static_cast<float>(mWidth);
        right *= static_cast<float>(mWidth);
        top *= static_cast<float>(mHeight);
        bottom *= static_cast<float>(mHeight);
    }
    // glViewport takes the lower-left corner and a size, so the size comes from right - left and
    // top - bottom.
    glViewport(TruncateToGLint(left), TruncateToGLint(bottom), TruncateToGLint(right - left),
        TruncateToGLint(top - bottom));
    // Without a camera only the viewport is set, and both matrices keep what they held.
    if (!camera)
    {
        return;
    }

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float frustum[6];
    camera->GetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    // A camera of neither class leaves the projection as identity.
    if (camera->IsDerivedFrom(PerspectiveCamera::ClassType()))
    {
        glFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    }
    else if (camera->IsDerivedFrom(ParallelCamera::ClassType()))
    {
        glOrtho(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The scale is multiplied in before the view matrix, so it acts after the view transform and
    // negates view-space z.
    glScalef(1.0f, 1.0f, -1.0f);
    float view[16];
    ToColumnMajor(camera->GetViewMatrix(), view);
    glMultMatrixf(view);
}

void OpenGLRenderer::ReapplyColorBufferState()
{
    if (GlobalState* state = GetCachedState(GlobalState::COLORBUFFER))
    {
        SetColorBufferState(static_cast<ColorBufferState*>(state));
    }
}

void OpenGLRenderer::Clear(int x, int y, int width, int height, unsigned int buffers)
{
    // The scissor box limits glClear to the rectangle and is switched off right after.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    if (buffers & GL_COLOR_BUFFER_BIT)
    {
        // glClear honours the write masks, so the mask of each cleared buffer is forced fully open
        // first.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (buffers & GL_DEPTH_BUFFER_BIT)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    if (buffers & GL_STENCIL_BUFFER_BIT)
    {
        glStencilMask(~0u);
    }
    glClear(buffers);
    glDisable(GL_SCISSOR_TEST);
    if (buffers & GL_COLOR_BUFFER_BIT)
    {
        // The colour mask would otherwise stay forced open, so the cached colour-buffer state is
        // sent again to restore it.
        ReapplyColorBufferState();
    }
    // The depth test and the masks forced on stay so; the next draw applies its
    // depth and stencil states again.
    if (buffers & GL_DEPTH_BUFFER_BIT)
    {
        ForgetCachedState(GlobalState::ZBUFFER);
    }
    if (buffers & GL_STENCIL_BUFFER_BIT)
    {
        ForgetCachedState(GlobalState::STENCIL);
    }
    // Any GL error raised here is discarded.
    glGetError();
}

void OpenGLRenderer::ClearBackBufferRect(int x, int y, int width, int height)
{
    Clear(x, y, width, height, GL_COLOR_BUFFER_BIT);
}

void OpenGLRenderer::ClearBackBuffer()
{
    Clear(0, 0, mWidth, mHeight, GL_COLOR_BUFFER_BIT);
}

void OpenGLRenderer::ClearZBufferRect(int x, int y, int width, int height)
{
    Clear(x, y, width, height, GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::ClearZBuffer()
{
    Clear(0, 0, mWidth, mHeight, GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::ClearStencilBufferRect(int x, int y, int width, int height)
{
    Clear(x, y, width, height, GL_STENCIL_BUFFER_BIT);
}

void OpenGLRenderer::ClearStencilBuffer()
{
    Clear(0, 0, mWidth, mHeight, GL_STENCIL_BUFFER_BIT);
}

void OpenGLRenderer::ClearBuffersRect(int x, int y, int width, int height)
{
    Clear(x, y, width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void OpenGLRenderer::ClearBuffers()
{
    Clear(0, 0, mWidth, mHeight, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// ---- pixel transfer ----------------------------------------------------------------------

namespace
{

// Bit i of the mask that SwitchOffForPixels returns stands for entry i, and SwitchOn reads the
// same bits.
constexpr GLenum PIXEL_SWITCHES[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_TEXTURE_2D};

}

unsigned int OpenGLRenderer::SwitchOffForPixels()
{
    unsigned int switchedOff = 0;
    for (unsigned int i = 0; i < std::size(PIXEL_SWITCHES); ++i)
    {
        // Only switches that were on are turned off and recorded, so SwitchOn turns back on
        // exactly those.
        if (glIsEnabled(PIXEL_SWITCHES[i]))
        {
            glDisable(PIXEL_SWITCHES[i]);
            switchedOff |= 1u << i;
        }
    }
    return switchedOff;
}

void OpenGLRenderer::SwitchOn(unsigned int switchedOff)
{
    for (unsigned int i = 0; i < std::size(PIXEL_SWITCHES); ++i)
    {
        if (switchedOff & (1u << i))
        {
            glEnable(PIXEL_SWITCHES[i]);
        }
    }
}

void OpenGLRenderer::ReadPixels(unsigned char* buffer, int x, int y, int width, int height)
{
    // Rows of three bytes a pixel, without padding.
    const PixelAlignment packing(GL_PACK_ALIGNMENT);
    // The buffer must hold width * height * 3 bytes; for 4 x 2 pixels that is 24.
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, buffer);
    glGetError();
}

void OpenGLRenderer::DrawPixels(const unsigned char* buffer)
{
    if (!buffer)
    {
        return;
    }
    const unsigned int switchedOff = SwitchOffForPixels();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The depth counters follow each push and pop, so the renderer's matrix bookkeeping stays
    // matched.
    ++mModelViewDepth;
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    ++mProjectionDepth;
    glLoadIdentity();
    glOrtho(0.0, mWidth, 0.0, mHeight, 0.0, 1.0);
    glRasterPos3f(0.0f, 0.0f, 0.0f);
    // A null bitmap of size 0 draws nothing but moves the raster position from (0, 0) up by
    // mHeight, to the frame's top edge.
    glBitmap(0, 0, 0.0f, 0.0f, 0.0f, static_cast<GLfloat>(mHeight), nullptr);
    // The matrices are restored before drawing, and the raster position already set is kept.
    glPopMatrix();
    --mProjectionDepth;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    --mModelViewDepth;
    // The raster position is the top-left corner: rows go down from it.
    glPixelZoom(1.0f, -1.0f);
    {
        const PixelAlignment unpacking(GL_UNPACK_ALIGNMENT);
        // The buffer must hold mWidth * mHeight BGR triples, read with no row padding.
        glDrawPixels(mWidth, mHeight, GL_BGR, GL_UNSIGNED_BYTE, buffer);
    }
    glPixelZoom(1.0f, 1.0f);
    SwitchOn(switchedOff);
    glGetError();
}

std::uint32_t OpenGLRenderer::PackColorRGBA(float red, float green, float blue, float alpha)
{
    // The low 8 bits of a channel's integer part. A float past 2^31 is a multiple
    // of 256, so those bits are 0 beyond the int64's range too, as they are taken
    // for what is not a number.
    const auto channel = [](float value) {
        const float scaled = value * 255.0f;
        // Example: 0.5 gives 127.5, which truncates to 127; 1.5 gives 382, whose low byte is 126.
        // A NaN fails the comparison and gives 0.
        return std::fabs(scaled) < 0x1p62f ? static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled)) & 0xFFu
                                           : 0u;
    };
    // Red goes in bits 0 to 7, green in 8 to 15, blue in 16 to 23 and alpha in 24 to 31.
    return channel(red) | channel(green) << 8 | channel(blue) << 16 | channel(alpha) << 24;
}

std::uint32_t OpenGLRenderer::PackColorRGB(float red, float green, float blue)
{
    // The alpha byte of the packed value is replaced by 255.
    return (PackColorRGBA(red, green, blue, 0.0f) & 0x00FFFFFFu) | 0xFF000000u;
}

}
