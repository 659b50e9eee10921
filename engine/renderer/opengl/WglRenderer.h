#pragma once

#include "platform/GLContext.h"
#include "platform/Window.h"
#include "renderer/opengl/OpenGLRenderer.h"

namespace Wm3
{

// The OpenGL renderer bound to a window: it chooses the window's pixel format,
// creates and owns the context, presents frames and loads fonts. Usable only
// when IsInitialized answers true; a failed step of the construction leaves it
// uninitialized with one error line.
class WglRenderer : public OpenGLRenderer
{
public:
    // A pixel-format index of 0 chooses one from the settings and then loads the
    // extension entry points; any other index is used as it is, with the entry
    // points loaded before. Owns the texture manager.
    WglRenderer(Platform::WindowHandle window, const FrameBufferSettings& settings, int width, int height,
        TextureManagerImpl* textureManager, int pixelFormat);
    // Makes its context current, deletes the texture manager, with its textures,
    // and the fonts' lists, then the context, and makes the context that was
    // current before current again; gives the window's device back.
    ~WglRenderer() override;

    // Covers the desktop, or returns to the client size the window had before;
    // answers whether the window could be moved.
    bool ToggleFullscreen() override;
    void DisplayBackBuffer() override;
    // The built-in font stands in for every face, height and weight; answers the
    // new font's index.
    int LoadFont(const char* face, int height, bool bold, bool italic);

    bool IsInitialized() const { return mInitialized; }
    Platform::GLDevice GetDevice() const { return mDevice; }
    // The description the constructor asks ChoosePixelFormat for.
    static Platform::PixelFormatDescriptor DescribeSettings(const FrameBufferSettings& settings);

private:
    Platform::WindowHandle mWindow;
    Platform::GLDevice mDevice = 0;
    Platform::GLContext mContext = 0;
    int mWindowedWidth;
    int mWindowedHeight;
    bool mInitialized = false;
};

}
