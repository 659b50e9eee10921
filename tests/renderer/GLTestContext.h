#pragma once

#include "platform/GLContext.h"
#include "platform/Window.h"

#include <string>

// A context current on this thread, drawing into a hidden headless window, on
// the format the renderer asks for by default (32 colour, 32 depth and 8 stencil
// bits, double-buffered). Where GL cannot be had it is not ready and says why.
class GLTestContext
{
public:
    GLTestContext(int width = 64, int height = 32);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    bool IsReady() const { return mContext != 0; }
    const std::string& GetError() const { return mError; }
    Platform::GLDevice GetDevice() const { return mDevice; }

private:
    Platform::WindowHandle mWindow = 0;
    Platform::GLDevice mDevice = 0;
    Platform::GLContext mContext = 0;
    std::string mError;
};

// Skips the test, saying why, when the context could not be made.
#define SKIP_WITHOUT_GL(context) \
    if (!(context).IsReady()) \
    GTEST_SKIP() << "no OpenGL context: " << (context).GetError()
