#pragma once

#include "platform/GLContext.h"

namespace Wm3
{

// The WGL entry points this program stands in for over the platform layer, by
// name: the swap interval (wglSwapIntervalEXT), the choice of a pbuffer format
// (wglChoosePixelFormatARB), the pbuffer entry points and those of render
// textures. The pbuffer and render-texture ones only where the display of the
// current context makes pbuffers. Null for every other name.
//
// A pbuffer has one colour buffer, the front one: a format asked to be double-
// buffered is met by it, and drawing goes to the front buffer. Binding the
// pbuffer to a texture (wglBindTexImageARB) copies its front buffer into the 2D
// texture bound in the calling context, with the pbuffer current for that moment,
// and leaves the texture complete for its own minification filter (mipmaps made
// when the filter uses them); releasing it (wglReleaseTexImageARB) leaves the
// copy. The texture format, target and mipmap attributes of a pbuffer, and the
// mipmap level and cube face set on it, change nothing.
Platform::GLProc LookUpWGLStandIn(const char* name);

}
