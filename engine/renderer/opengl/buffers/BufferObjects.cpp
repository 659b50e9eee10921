/*
 * Reports buffer-object support, maps usage codes to GL storage hints and map access, and checks
 * GL's error after buffer calls.
 */
#include "renderer/opengl/buffers/BufferObjects.h"

#include "foundation/logging/LogChannel.h"
#include "renderer/opengl/GLImports.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

namespace
{

// Both tables are indexed by the usage code after InTable bounds it.
constexpr GLenum STORAGE_HINT[] = {GL_DYNAMIC_READ, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW};
constexpr GLenum MAP_ACCESS[] = {GL_READ_WRITE, GL_WRITE_ONLY, GL_WRITE_ONLY, GL_WRITE_ONLY};

int InTable(int usage)
{
    // For example, -1 or 7 becomes 1, giving dynamic draw and write-only mapping.
    return usage >= 0 && usage < 4 ? usage : 1;
}

}

bool HasBufferObjects()
{
    return glGenBuffersARB && glBindBufferARB && glBufferDataARB && glDeleteBuffersARB && glMapBufferARB
        && glUnmapBufferARB;
}

unsigned int BufferStorageHint(int usage)
{
    return STORAGE_HINT[InTable(usage)];
}

unsigned int BufferMapAccess(int usage)
{
    return MAP_ACCESS[InTable(usage)];
}

bool BufferCallFailed(const char* line)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
    {
        return false;
    }
    // The format puts the code straight after the text, so the text carries its own separator.
    Renderer::BufferLog().Error("%s%d", line, static_cast<int>(error));
    return true;
}

}
