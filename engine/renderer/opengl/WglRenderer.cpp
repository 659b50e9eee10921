/*
 * Sets up an OpenGL context on a window and feeds video frames into textures. The constructor
 * picks or takes a pixel format, refuses a software one, sets it, creates the context and makes it
 * current, then prepares fonts, state and pbuffer render targets; any failed step returns early
 * with mInitialized still false. The destructor makes its own context current before deleting its
 * GL objects, because those names belong to that context. CreateVideoTexture registers a frame
 * buffer per texture under the renderer's lock, and BeginScene drains those buffers through
 * UploadVideoFrames before each scene.
 */
#include "renderer/opengl/WglRenderer.h"

#include "foundation/logging/LogChannel.h"
#include "platform/Display.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/PbufferRenderTarget.h"
#include "renderer/opengl/PixelAlignment.h"
#include "renderer/opengl/VideoTextureSink.h"
#include "texturing/TextureManagerImpl.h"

namespace Wm3
{

WglRenderer::WglRenderer(Platform::WindowHandle window, const FrameBufferSettings& settings, int width, int height,
    TextureManagerImpl* textureManager, int pixelFormat)
    : OpenGLRenderer(settings, width, height, textureManager), mWindow(window), mWindowedWidth(width),
      mWindowedHeight(height)
{
    mDevice = Platform::GetGLDevice(window);
    Platform::PixelFormatDescriptor descriptor = DescribeSettings(settings);
    // An index of 0 means choose one from the settings; the same flag later decides whether
    // extension entry points are loaded here.
    const bool chosen = pixelFormat == 0;
    int format = pixelFormat;
    if (chosen)
    {
        format = Platform::ChoosePixelFormat(mDevice, descriptor);
        if (format == 0)
        {
            LogError("OGL: no valid pixelformat found");
            return;
        }
    }
    // Overwrites the requested descriptor with the format actually in use, so the generic-format
    // test below checks the real format, including one passed in by index.
    Platform::DescribePixelFormat(mDevice, format, descriptor);
    if (descriptor.mFlags & Platform::PFD_GENERIC_FORMAT)
    {
        LogError("PixelFormat is not hardware accelerated");
        return;
    }
    if (!Platform::SetPixelFormat(mDevice, format))
    {
        LogError("PixelFormat could not be set");
        return;
    }
    mContext = Platform::CreateGLContext(mDevice);
    if (mContext == 0)
    {
        LogError("wglCreateContext failed.");
        return;
    }
    if (!Platform::MakeGLContextCurrent(mDevice, mContext))
    {
        LogError("wglMakeCurrent failed");
        return;
    }
    if (chosen)
    {
        LoadGLExtensions();
        LoadWGLExtensions();
    }
    // Null when the extension is absent; an interval of 0 lets buffer swaps skip waiting for
    // vertical retrace.
    if (wglSwapIntervalEXT)
    {
        wglSwapIntervalEXT(0);
    }
    AddBuiltInFont();
    InitializeState();
    SetRenderTargetFunctions(&PbufferRenderTarget::Create, &PbufferRenderTarget::Destroy);
    // Reached only when every step above succeeded.
    mInitialized = true;
}

WglRenderer::~WglRenderer()
{
    if (mContext)
    {
        // Textures, lists and buffer objects are named per context: deleted while another
        // renderer's context is current, they would be that renderer's. That
        // context is current again afterwards.
        Platform::GLDevice previousDevice = 0;
        Platform::GLContext previousContext = 0;
        Platform::GetCurrentGLContext(previousDevice, previousContext);
        // If its own context cannot be made current, no context is left current, so the deletions
        // below cannot free names in another renderer's context.
        if (!Platform::MakeGLContextCurrent(mDevice, mContext))
        {
            Platform::MakeGLContextCurrent(0, 0);
        }
        DestroyRenderTargets();
        ReleaseHWBuffers();
        DeleteTextureManager();
        for (int i = 0; i < mFonts.GetQuantity(); ++i)
        {
            glDeleteLists(mFonts[i].mFirstList, mFonts[i].mGlyphCount);
        }
        Platform::DeleteGLContext(mContext);
        // The context just deleted, or no context at all, is not restored.
        if (previousContext != 0 && previousContext != mContext)
        {
            Platform::MakeGLContextCurrent(previousDevice, previousContext);
        }
        mContext = 0;
    }
    if (mDevice)
    {
        Platform::ReleaseGLDevice(mDevice);
        mDevice = 0;
    }
}

Platform::PixelFormatDescriptor WglRenderer::DescribeSettings(const FrameBufferSettings& settings)
{
    Platform::PixelFormatDescriptor descriptor;
    descriptor.mFlags = Platform::PFD_DRAW_TO_WINDOW | Platform::PFD_SUPPORT_OPENGL
        | Platform::PFD_GENERIC_ACCELERATED;
    // Only a buffering value of 1 asks for double buffering; any other value gives a single
    // buffer.
    if (settings.mBuffering == 1)
    {
        descriptor.mFlags |= Platform::PFD_DOUBLEBUFFER;
    }
    descriptor.mPixelType = Platform::PFD_TYPE_RGBA;
    descriptor.mColorBits = settings.mColorFormat == 1 ? 16 : 32;
    // A depth format of 0 gives no depth buffer, 2 gives 24 bits and 3 gives 32; any other value,
    // 1 included, gives 16.
    switch (settings.mDepthFormat)
    {
    case 0:
        descriptor.mDepthBits = 0;
        break;
    case 2:
        descriptor.mDepthBits = 24;
        break;
    case 3:
        descriptor.mDepthBits = 32;
        break;
    default:
        descriptor.mDepthBits = 16;
        break;
    }
    descriptor.mStencilBits = settings.mStencilFormat == 1 ? 8 : 0;
    return descriptor;
}

bool WglRenderer::ToggleFullscreen()
{
    // The flag is flipped before the window is moved and stays flipped whether or not the move
    // works.
    mFullscreen = !mFullscreen;
    if (glFinish)
    {
        glFinish();
    }
    // These start as the saved windowed size, which is the target when leaving fullscreen.
    int width = mWindowedWidth;
    int height = mWindowedHeight;
    if (mFullscreen)
    {
        // On entering fullscreen the current size is saved for the way back; when the desktop size
        // is unknown the window keeps its current size.
        mWindowedWidth = mWidth;
        mWindowedHeight = mHeight;
        if (!Platform::GetDesktopSize(width, height))
        {
            width = mWidth;
            height = mHeight;
        }
    }
    // Our windows are sized by their client area, so no frame is added.
    const bool moved = Platform::MoveWindow(mWindow, 0, 0, width, height);
    if (moved)
    {
        // The renderer is resized only after the window has actually moved.
        Resize(width, height);
    }
    return moved;
}

void WglRenderer::DisplayBackBuffer()
{
    Platform::SwapGLBuffers(mDevice);
}

bool WglRenderer::BeginScene(Camera* camera)
{
    UploadVideoFrames();
    return OpenGLRenderer::BeginScene(camera);
}

std::unique_ptr<Platform::BaseVideoRenderer> WglRenderer::CreateVideoTexture(Texture* texture)
{
    // Taken because the streaming thread reads and writes the same table.
    Lock();
    mVideoFrames.Insert(texture, VideoFrame());
    Unlock();
    return std::make_unique<VideoTextureSink>(this, texture);
}

int WglRenderer::UploadVideoFrames()
{
    int uploaded = 0;
    Texture* texture = nullptr;
    // The streaming thread copies frames in and its sinks add and remove their
    // frames: the walk holds the lock from its first step to its last.
    Lock();
    for (VideoFrame* frame = mVideoFrames.GetFirst(&texture); frame; frame = mVideoFrames.GetNext(&texture))
    {
        GLuint name = 0;
        // A frame already uploaded, or any frame when there is no texture manager, keeps name 0
        // and is skipped; a texture with no GL name yet leaves its frame pending.
        if (!frame->mUploaded && mTextures)
        {
            mTextures->GetResource(texture, sizeof(name), &name);
        }
        if (name != 0)
        {
            glBindTexture(GL_TEXTURE_2D, name);
            // Packed rows of three bytes a pixel.
            const PixelAlignment unpacking(GL_UNPACK_ALIGNMENT);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame->mWidth, frame->mHeight, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                frame->mBytes.GetArray());
            // Only level 0 is written, so a linear minification filter keeps the texture complete
            // without mipmaps.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            frame->mUploaded = true;
            ++uploaded;
        }
    }
    Unlock();
    if (uploaded > 0)
    {
        // Runs only after at least one bind: unbinds the texture and discards any error the
        // uploads raised.
        glBindTexture(GL_TEXTURE_2D, 0);
        glGetError();
    }
    return uploaded;
}

int WglRenderer::LoadFont(const char*, int, bool, bool)
{
    // Without a context there is nothing to build lists in, so the answer is -1.
    return mContext ? AddBuiltInFont() : -1;
}

}
