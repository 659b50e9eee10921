#pragma once

#include "platform/Window.h"
#include "renderer/opengl/WglRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A renderer on a hidden headless window of 64 x 32 pixels with the default
// frame-buffer settings and a texture manager at full quality; the test skips where GL cannot be had.
class RendererFixture : public testing::Test
{
protected:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 32;

    void SetUp() override;
    void TearDown() override;

    // The whole frame as RGB bytes, rows from the bottom.
    std::vector<unsigned char> ReadFrame();
    // The RGB bytes of pixel (x, y), y counted from the bottom.
    std::vector<unsigned char> PixelAt(int x, int y);

    Platform::WindowHandle mWindow = 0;
    std::unique_ptr<Wm3::WglRenderer> mRenderer;
};

// A GL integer state of the current context.
int GetInteger(unsigned int name);

#define SKIP_WITHOUT_RENDERER() \
    if (!mRenderer || !mRenderer->IsInitialized()) \
    GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none"
