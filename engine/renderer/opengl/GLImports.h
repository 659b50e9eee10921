#pragma once

#include "renderer/opengl/GLFunction.h"

// Every entry point declared, so that the table takes each one's type from the
// headers; nothing links them, so a call that bypasses the table fails to link.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <cstdint>

// The renderer's one import table: every OpenGL and WGL entry point it may call,
// each a global object named after the entry point (Wm3::glClear,
// Wm3::glActiveTextureARB, Wm3::wglSwapIntervalEXT) that is called like the
// function and tests false while it is not loaded. Code inside namespace Wm3
// reaches these objects, not <GL/gl.h>'s declarations, by the bare name. Types
// and constants are <GL/gl.h>'s and <GL/glext.h>'s. LoadGLExtensions and
// LoadWGLExtensions (GLExtensions.h) fill the table; the groups it is loaded by
// are listed in GLEntryPoints.def and WGLEntryPoints.def.
namespace Wm3
{

// The WGL types of the typed WGL entry points, in the platform layer's terms: a
// device context is the layer's GL device; a pbuffer is a handle of this
// program's own.
using WGLBool = int;
using WGLDeviceContext = Platform::GLDevice;
using WGLPbuffer = std::uintptr_t;
using WGLProc = void (*)();

using PFNWGLGETPIXELFORMATATTRIBIVARBPROC = WGLBool (*)(WGLDeviceContext deviceContext, int pixelFormat,
    int layerPlane, unsigned int count, const int* attributes, int* values);
using PFNWGLGETPIXELFORMATATTRIBFVARBPROC = WGLBool (*)(WGLDeviceContext deviceContext, int pixelFormat,
    int layerPlane, unsigned int count, const int* attributes, float* values);
using PFNWGLCHOOSEPIXELFORMATARBPROC = WGLBool (*)(WGLDeviceContext deviceContext, const int* integerAttributes,
    const float* floatAttributes, unsigned int maxFormats, int* formats, unsigned int* formatCount);
using PFNWGLCREATEPBUFFERARBPROC = WGLPbuffer (*)(WGLDeviceContext deviceContext, int pixelFormat, int width,
    int height, const int* attributes);
using PFNWGLGETPBUFFERDCARBPROC = WGLDeviceContext (*)(WGLPbuffer pbuffer);
using PFNWGLRELEASEPBUFFERDCARBPROC = int (*)(WGLPbuffer pbuffer, WGLDeviceContext deviceContext);
using PFNWGLDESTROYPBUFFERARBPROC = WGLBool (*)(WGLPbuffer pbuffer);
using PFNWGLQUERYPBUFFERARBPROC = WGLBool (*)(WGLPbuffer pbuffer, int attribute, int* value);
using PFNWGLBINDTEXIMAGEARBPROC = WGLBool (*)(WGLPbuffer pbuffer, int buffer);
using PFNWGLRELEASETEXIMAGEARBPROC = WGLBool (*)(WGLPbuffer pbuffer, int buffer);
using PFNWGLSETPBUFFERATTRIBARBPROC = WGLBool (*)(WGLPbuffer pbuffer, const int* attributes);
using PFNWGLSWAPINTERVALEXTPROC = WGLBool (*)(int interval);
using PFNWGLGETSWAPINTERVALEXTPROC = int (*)();

#define GL_GROUP(id, name)
#define GL_ENTRY(group, name) extern GLFunction<decltype(&::name)> name;
#include "renderer/opengl/GLEntryPoints.def"
#undef GL_ENTRY
#undef GL_GROUP

#define WGL_GROUP(id, name)
#define WGL_ENTRY(group, name, type) extern WGLFunction<type> name;
#include "renderer/opengl/WGLEntryPoints.def"
#undef WGL_ENTRY
#undef WGL_GROUP

}
