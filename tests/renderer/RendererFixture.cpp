#include "RendererFixture.h"

#include "platform/Display.h"
#include "texturing/TextureManagerImpl.h"
#include "renderer/opengl/GLImports.h"
#include "support/SoftwareGL.h"

void RendererFixture::SetUp()
{
    TestSupport::UseSoftwareGL();
    Platform::CloseDisplay();
    Platform::RegisterWindowClass("RendererFixture", &Platform::DefaultWindowProcedure);
    mWindow = Platform::CreateWindow("RendererFixture", "renderer", Platform::WindowStyle::Framed, WIDTH, HEIGHT);
    mRenderer = std::make_unique<Wm3::WglRenderer>(mWindow, Wm3::FrameBufferSettings(), WIDTH, HEIGHT,
        new Wm3::TextureManagerImpl(0, true), 0);
}

void RendererFixture::TearDown()
{
    mRenderer.reset();
    Platform::DestroyWindow(mWindow);
}

std::vector<unsigned char> RendererFixture::ReadFrame()
{
    std::vector<unsigned char> frame(WIDTH * HEIGHT * 3);
    mRenderer->ReadPixels(frame.data(), 0, 0, WIDTH, HEIGHT);
    return frame;
}

std::vector<unsigned char> RendererFixture::PixelAt(int x, int y)
{
    std::vector<unsigned char> pixel(3);
    mRenderer->ReadPixels(pixel.data(), x, y, 1, 1);
    return pixel;
}

int GetInteger(unsigned int name)
{
    GLint value = 0;
    Wm3::glGetIntegerv(name, &value);
    return value;
}
