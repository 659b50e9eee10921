#pragma once

#include "foundation/core/HashTable.h"
#include "platform/GLContext.h"
#include "platform/Window.h"
#include "renderer/opengl/OpenGLRenderer.h"
#include "renderer/opengl/VideoFrame.h"

namespace Wm3
{

// The OpenGL renderer bound to a window: it chooses the window's pixel format,
// creates and owns the context, presents frames, loads fonts, renders into
// textures through pbuffers (PbufferRenderTarget) and keeps the frame buffers of
// video textures. Usable only when IsInitialized answers true; a failed step of
// the construction leaves it uninitialized with one error line.
class WglRenderer : public OpenGLRenderer
{
public:
    // A pixel-format index of 0 chooses one from the settings and then loads the
    // extension entry points; any other index is used as it is, with the entry
    // points loaded before. Owns the texture manager.
    WglRenderer(Platform::WindowHandle window, const FrameBufferSettings& settings, int width, int height,
        TextureManagerImpl* textureManager, int pixelFormat);
    // Makes its context current, destroys its render targets, deletes the
    // texture manager, with its textures, and the fonts' lists, then the context,
    // and makes the context that was current before current again; gives the
    // window's device back.
    ~WglRenderer() override;

    // Uploads the pending video frames first.
    bool BeginScene(Camera* camera) override;
    // A frame buffer for the texture unless it has one (which stays as it is),
    // then a sink that fills it. Sinks are made and ended on the drawing thread.
    std::unique_ptr<Platform::BaseVideoRenderer> CreateVideoTexture(Texture* texture) override;
    // Each frame buffer holding a new frame, under the renderer's lock for that
    // buffer, goes into the top-left corner of level 0 of its texture's GL
    // texture, which must be at least that large; a texture without one keeps its
    // frame for a later scene. Answers the frames uploaded.
    int UploadVideoFrames();
    // The texture's frame buffer, or null; the caller holds the renderer's lock.
    VideoFrame* FindVideoFrame(Texture* texture) { return mVideoFrames.Find(texture); }
    // Drops the texture's frame buffer; the caller holds the renderer's lock.
    void RemoveVideoFrame(Texture* texture) { mVideoFrames.Remove(texture); }

    // Covers the desktop, or returns to the client size the window had before;
    // answers whether the window could be moved.
    bool ToggleFullscreen() override;
    void DisplayBackBuffer() override;
    // The built-in font stands in for every face, height and weight; answers the
    // new font's index.
    int LoadFont(const char* face, int height, bool bold, bool italic);

    bool IsInitialized() const { return mInitialized; }
    Platform::GLDevice GetDevice() const { return mDevice; }
    Platform::GLContext GetContext() const { return mContext; }
    // The description the constructor asks ChoosePixelFormat for.
    static Platform::PixelFormatDescriptor DescribeSettings(const FrameBufferSettings& settings);

private:
    Platform::WindowHandle mWindow;
    Platform::GLDevice mDevice = 0;
    Platform::GLContext mContext = 0;
    int mWindowedWidth;
    int mWindowedHeight;
    bool mInitialized = false;
    HashTable<Texture*, VideoFrame> mVideoFrames{128};
};

}
