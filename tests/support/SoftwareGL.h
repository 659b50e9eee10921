#pragma once

#include <cstdlib>

namespace TestSupport
{

// Makes Mesa draw with its software renderer (llvmpipe), so that GL tests see the
// same driver on every machine. Call it before the process first opens GL.
inline void UseSoftwareGL()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

}
