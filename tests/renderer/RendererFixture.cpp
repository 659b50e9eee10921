/*
 * Helpers shared by the renderer tests. They open a hidden window on software GL over a freshly
 * opened display, make a full-quality texture manager, read back blocks of the frame as RGB bytes,
 * and read an integer state of the current context.
 */
#include "RendererFixture.h"

#include "platform/Display.h"
#include "texturing/TextureManagerImpl.h"
#include "renderer/opengl/GLImports.h"
#include "support/SoftwareGL.h"

Platform::WindowHandle OpenRendererWindow(int width, int height)
{
    TestSupport::UseSoftwareGL();
    // The display is closed after the switch to software GL, so the window below opens it afresh
    // under that setting.
    Platform::CloseDisplay();
    Platform::RegisterWindowClass("RendererFixture", &Platform::DefaultWindowProcedure);
    return Platform::CreateWindow("RendererFixture", "renderer", Platform::WindowStyle::Framed, width, height);
}

Wm3::TextureManagerImpl* FullQualityTextureManager()
{
    // A raw pointer, for the renderer it is handed to to own.
    return new Wm3::TextureManagerImpl(0, true);
}

std::vector<unsigned char> ReadRgb(Wm3::WglRenderer& renderer, int x, int y, int width, int height)
{
    // Three bytes per pixel, so a 64 by 32 frame is 6144 bytes; the sides are widened before they
    // are multiplied.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    renderer.ReadPixels(pixels.data(), x, y, width, height);
    return pixels;
}

int GetInteger(unsigned int name)
{
    GLint value = 0;
    // This reads from whatever context is current on the calling thread.
    Wm3::glGetIntegerv(name, &value);
    return value;
}
