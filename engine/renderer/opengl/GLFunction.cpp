#include "renderer/opengl/GLFunction.h"

#include "foundation/logging/LogChannel.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/RendererLog.h"

namespace Wm3
{

namespace
{

// Per thread, as GL contexts are: the first error read after a call and not yet
// handed to the program, and whether the thread is between glBegin and glEnd.
thread_local GLenum tKeptError = GL_NO_ERROR;
thread_local bool tInsideBeginEnd = false;

}

void GLEntryPoint::AfterCall(const GLEntryPoint& entry)
{
    if (&entry == &glBegin)
    {
        tInsideBeginEnd = true;
        return;
    }
    if (&entry == &glEnd)
    {
        tInsideBeginEnd = false;
    }
    if (tInsideBeginEnd)
    {
        return;
    }
    const GLenum error = glGetError.Get()();
    if (error == GL_NO_ERROR)
    {
        return;
    }
    RendererLog().Error("%s failed with GL error 0x%04X", entry.GetName(), error);
    if (tKeptError == GL_NO_ERROR)
    {
        tKeptError = error;
    }
}

unsigned int GLEntryPoint::AfterCall(const GLEntryPoint& entry, unsigned int result)
{
    if (&entry != &glGetError)
    {
        AfterCall(entry);
        return result;
    }
    const GLenum kept = tKeptError;
    if (kept == GL_NO_ERROR)
    {
        return result;
    }
    tKeptError = result;
    return kept;
}

}
