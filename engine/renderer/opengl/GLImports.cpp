/*
 * Defines one constinit import object for each entry point in the two .def lists, named after that
 * entry point; the loaders fill in the addresses later.
 */
#include "renderer/opengl/GLImports.h"

namespace Wm3
{

#define GL_GROUP(id, name)
#define GL_ENTRY(group, name) constinit GLFunction<decltype(&::name)> name(#name);
#include "renderer/opengl/GLEntryPoints.def"
#undef GL_ENTRY
#undef GL_GROUP

#define WGL_GROUP(id, name)
#define WGL_ENTRY(group, name, type) constinit WGLFunction<type> name(#name);
#include "renderer/opengl/WGLEntryPoints.def"
#undef WGL_ENTRY
#undef WGL_GROUP

}
