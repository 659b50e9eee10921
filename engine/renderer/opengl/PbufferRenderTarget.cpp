/*
 * Builds an offscreen drawing target from a WGL pbuffer whose context shares objects with the
 * renderer's window context, plus a GL texture, made in the window context, that receives the
 * pbuffer's image. Create checks the extensions and the size, then Initialize chooses a format
 * from the settings, makes the pbuffer, its device and its context, checks the granted size and
 * prepares the texture. Enable and Disable move drawing between pbuffer and window. BindToTexture
 * fills mTextureName from the pbuffer's front buffer, and Destroy frees everything.
 */
#include "renderer/opengl/PbufferRenderTarget.h"

#include "imaging/Texture.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WGLConstants.h"
#include "renderer/opengl/WglRenderer.h"
#include "scene/renderer/TextureManager.h"

namespace Wm3
{

PbufferRenderTarget::PbufferRenderTarget(const FrameBufferSettings& settings, int width, int height,
    WglRenderer* renderer)
    : RenderTarget(settings, width, height, renderer), mWglRenderer(renderer)
{
}

// Fails early, before any GL object exists, so the null returns need no cleanup. The downcast of
// renderer is unchecked, so only a WglRenderer may be passed.
RenderTarget* PbufferRenderTarget::Create(const FrameBufferSettings& settings, int width, int height,
    Renderer* renderer)
{
    if (!IsExtensionComplete(WGLGroup::ARB_pbuffer) || !IsExtensionComplete(WGLGroup::ARB_render_texture)
        || width <= 0 || height <= 0 || !renderer)
    {
        return nullptr;
    }
    auto* target = new PbufferRenderTarget(settings, width, height, static_cast<WglRenderer*>(renderer));
    if (!target->Initialize())
    {
        delete target;
        return nullptr;
    }
    return target;
}

void PbufferRenderTarget::Destroy(RenderTarget* target)
{
    auto* pbuffer = static_cast<PbufferRenderTarget*>(target);
    if (!pbuffer)
    {
        return;
    }
    if (TextureManager* manager = pbuffer->mWglRenderer->GetTextureManager())
    {
        manager->Release(pbuffer->GetTexture());
    }
    // Ends any binding of the front buffer while the pbuffer handle is still valid, since
    // FreePbuffer zeroes it.
    wglReleaseTexImageARB(pbuffer->mPbufferHandle, WGL_FRONT_LEFT_ARB);
    pbuffer->FreePbuffer();
    glDeleteTextures(1, &pbuffer->mTextureName);
    delete pbuffer;
}

std::vector<int> PbufferRenderTarget::GetPixelFormatAttributes(const FrameBufferSettings& settings)
{
    std::vector<int> attributes = {WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB,
        WGL_TYPE_RGBA_ARB, WGL_RED_BITS_ARB, 8, WGL_GREEN_BITS_ARB, 8, WGL_BLUE_BITS_ARB, 8, WGL_ALPHA_BITS_ARB, 8};
    if (settings.mDepthFormat != 0)
    {
        const int depthBits = settings.mDepthFormat == 1 ? 16 : settings.mDepthFormat == 2 ? 24 : 32;
        attributes.insert(attributes.end(), {WGL_DEPTH_BITS_ARB, depthBits});
    }
    if (settings.mStencilFormat == 1)
    {
        attributes.insert(attributes.end(), {WGL_STENCIL_BITS_ARB, 8});
    }
    if (settings.mBuffering == 1)
    {
        attributes.insert(attributes.end(), {WGL_DOUBLE_BUFFER_ARB, 1});
    }
    if (settings.mMultisampling != 0)
    {
        attributes.insert(attributes.end(),
            {WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, settings.mMultisampling == 1 ? 2 : 4});
    }
    if (settings.mRenderToTexture != 0)
    {
        attributes.insert(attributes.end(), {WGL_BIND_TO_TEXTURE_RGBA_ARB, 1});
    }
    // The terminating 0 is what ends the attribute walk, as in ReadFormatRequest; without it the
    // reader runs past the vector.
    attributes.push_back(0);
    return attributes;
}

std::vector<int> PbufferRenderTarget::GetPbufferAttributes(int renderToTexture)
{
    // Asking for the largest pbuffer lets creation succeed at a smaller size instead of failing;
    // Initialize then rejects any size other than the one asked for.
    std::vector<int> attributes = {WGL_PBUFFER_LARGEST_ARB, 1};
    switch (renderToTexture)
    {
    case 0:
        break;
    case 1:
    case 2:
        attributes.insert(attributes.end(),
            {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB});
        break;
    case 3:
    case 4:
        attributes.insert(attributes.end(),
            {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_CUBE_MAP_ARB});
        break;
    default:
        attributes.insert(attributes.end(), {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB});
        break;
    }
    if (renderToTexture == 2 || renderToTexture == 4)
    {
        attributes.insert(attributes.end(), {WGL_MIPMAP_TEXTURE_ARB, 1});
    }
    attributes.push_back(0);
    return attributes;
}

bool PbufferRenderTarget::Initialize()
{
    const Platform::GLDevice windowDC = mWglRenderer->GetDevice();
    const Platform::GLContext windowContext = mWglRenderer->GetContext();
    const std::vector<int> formatAttributes = GetPixelFormatAttributes(GetSettings());
    int format = 0;
    unsigned int formatCount = 0;
    // Only one format is wanted. A call that succeeds but matches nothing leaves formatCount at 0,
    // which counts as failure too.
    if (!wglChoosePixelFormatARB(windowDC, formatAttributes.data(), nullptr, 1, &format, &formatCount)
        || formatCount == 0)
    {
        return false;
    }
    const std::vector<int> pbufferAttributes = GetPbufferAttributes(GetSettings().mRenderToTexture);
    mPbufferHandle = wglCreatePbufferARB(windowDC, format, GetWidth(), GetHeight(), pbufferAttributes.data());
    if (!mPbufferHandle)
    {
        return false;
    }
    mPbufferDC = wglGetPbufferDCARB(mPbufferHandle);
    // EGL shares objects only with a context named at creation: the share
    // check confirms it.
    mPbufferContext = mPbufferDC ? Platform::CreateGLContext(mPbufferDC, windowContext) : 0;
    int width = 0;
    int height = 0;
    // The "largest" pbuffer may be smaller than asked.
    const bool made = mPbufferContext && Platform::ShareGLObjects(windowContext, mPbufferContext)
        && wglQueryPbufferARB(mPbufferHandle, WGL_PBUFFER_WIDTH_ARB, &width)
        && wglQueryPbufferARB(mPbufferHandle, WGL_PBUFFER_HEIGHT_ARB, &height) && width == GetWidth()
        && height == GetHeight() && Platform::MakeGLContextCurrent(mPbufferDC, mPbufferContext);
    // FreePbuffer frees whichever of context, device and pbuffer were made, so any failing step
    // above ends the same way.
    if (!made)
    {
        FreePbuffer();
        return false;
    }
    // The pbuffer context is current here, so its state, front buffers and viewport are set up
    // once; the front buffer is the one bound to the texture.
    mWglRenderer->InitializeState();
    glDrawBuffer(GL_FRONT);
    glReadBuffer(GL_FRONT);
    mWglRenderer->ApplyCamera();
    glViewport(0, 0, GetWidth(), GetHeight());

    // Back in the window context, the renderer's record of applied states describes the pbuffer
    // context, so it is forgotten and the camera is applied again.
    Platform::MakeGLContextCurrent(windowDC, windowContext);
    mWglRenderer->ForgetAppliedStates();
    mWglRenderer->ApplyCamera();
    glGenTextures(1, &mTextureName);
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Filters come from the engine texture when there is one; CopyFrontBuffer reads the min filter
    // to decide whether mipmaps are generated.
    if (const Texture* texture = GetTexture())
    {
        OpenGLRenderer::SetTextureFilters(*texture);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void PbufferRenderTarget::FreePbuffer()
{
    // The context goes first, then the device, which is released against the still valid pbuffer
    // handle, then the pbuffer. Each member is zeroed, so a second call does nothing.
    if (mPbufferContext)
    {
        Platform::DeleteGLContext(mPbufferContext);
        mPbufferContext = 0;
    }
    if (mPbufferDC)
    {
        wglReleasePbufferDCARB(mPbufferHandle, mPbufferDC);
        mPbufferDC = 0;
    }
    if (mPbufferHandle)
    {
        wglDestroyPbufferARB(mPbufferHandle);
        mPbufferHandle = 0;
    }
}

void PbufferRenderTarget::Enable()
{
    if (!Platform::MakeGLContextCurrent(mPbufferDC, mPbufferContext))
    {
        return;
    }
    // The renderer's cached state belongs to the context left behind, so it must be forgotten
    // before the camera is applied.
    mWglRenderer->ForgetAppliedStates();
    glDrawBuffer(GL_FRONT);
    mWglRenderer->ApplyCamera();
    glViewport(0, 0, GetWidth(), GetHeight());
}

void PbufferRenderTarget::Disable()
{
    if (!Platform::MakeGLContextCurrent(mWglRenderer->GetDevice(), mWglRenderer->GetContext()))
    {
        return;
    }
    glDrawBuffer(GL_BACK);
    mWglRenderer->InitializeState();
    mWglRenderer->ApplyCamera();
}

void PbufferRenderTarget::BindToTexture()
{
    if (GetSettings().mRenderToTexture == 0)
    {
        return;
    }
    // The texture bound in the caller's context stays bound.
    GLint previous = 0;
    // Binding mTextureName lets the bind call find the texture through the current 2D binding, as
    // BindTexImageARB does. The old binding is read first so it can be put back.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    wglBindTexImageARB(mPbufferHandle, WGL_FRONT_LEFT_ARB);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void PbufferRenderTarget::ReleaseFromTexture()
{
    // Nothing to release when the pbuffer was not made for render-to-texture.
    if (GetSettings().mRenderToTexture != 0)
    {
        wglReleaseTexImageARB(mPbufferHandle, WGL_FRONT_LEFT_ARB);
    }
}

}
