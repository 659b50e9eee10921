#pragma once

#include "platform/Window.h"
#include "renderer/opengl/WglRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A hidden headless window of the size on software GL, on a display opened afresh.
Platform::WindowHandle OpenRendererWindow(int width, int height);
// A texture manager at full quality, for a renderer to own.
Wm3::TextureManagerImpl* FullQualityTextureManager();
// The RGB bytes of the block of the frame at (x, y), rows from the bottom.
std::vector<unsigned char> ReadRgb(Wm3::WglRenderer& renderer, int x, int y, int width, int height);

// A renderer of type R (a WglRenderer) on a hidden headless window of 64 x 32
// pixels with the default frame-buffer settings and a texture manager at full
// quality; the test skips where GL cannot be had.
template <class R>
class RendererFixtureOf : public testing::Test
{
protected:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 32;

    void SetUp() override
    {
        mWindow = OpenRendererWindow(WIDTH, HEIGHT);
        mRenderer = std::make_unique<R>(mWindow, Wm3::FrameBufferSettings(), WIDTH, HEIGHT,
            FullQualityTextureManager(), 0);
    }

    void TearDown() override
    {
        mRenderer.reset();
        Platform::DestroyWindow(mWindow);
    }

    // The whole frame as RGB bytes, rows from the bottom.
    std::vector<unsigned char> ReadFrame() { return ReadRgb(*mRenderer, 0, 0, WIDTH, HEIGHT); }
    // The RGB bytes of pixel (x, y), y counted from the bottom.
    std::vector<unsigned char> PixelAt(int x, int y) { return ReadRgb(*mRenderer, x, y, 1, 1); }

    Platform::WindowHandle mWindow = 0;
    std::unique_ptr<R> mRenderer;
};

using RendererFixture = RendererFixtureOf<Wm3::WglRenderer>;

// A GL integer state of the current context.
int GetInteger(unsigned int name);

#define SKIP_WITHOUT_RENDERER() \
    if (!mRenderer || !mRenderer->IsInitialized()) \
    GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none"
