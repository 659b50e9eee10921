#pragma once

#include "platform/GLContext.h"

#include <cstdlib>

namespace TestSupport
{

// Makes Mesa draw with its software renderer (llvmpipe), so that GL tests see the
// same driver on every machine. Call it before the process first opens GL.
inline void UseSoftwareGL()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

// What the renderer asks for by default: a double-buffered window format of 32
// colour bits, 32 depth bits and 8 stencil bits.
inline Platform::PixelFormatDescriptor RendererPixelFormat()
{
    Platform::PixelFormatDescriptor wanted;
    wanted.mFlags = Platform::PFD_DRAW_TO_WINDOW | Platform::PFD_SUPPORT_OPENGL | Platform::PFD_GENERIC_ACCELERATED
        | Platform::PFD_DOUBLEBUFFER;
    wanted.mColorBits = 32;
    wanted.mDepthBits = 32;
    wanted.mStencilBits = 8;
    return wanted;
}

}
