/*
 * Manages one OpenGL ARB buffer object of 32-bit indices for an IndexBuffer. The constructor
 * creates, sizes and zeroes it, Lock and ReleaseLock map and unmap it with a nesting count, and
 * ReleaseHWResources deletes it. Each GL sequence starts with glGetError, so errors left by
 * earlier calls are not blamed on it, checks every step with BufferCallFailed and binds 0 again at
 * its end. mLocks counts first mappings and invalidates the answer IndicesBelow keeps after
 * mapping the buffer for reading.
 */
#include "renderer/opengl/buffers/OpenGLIndexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/buffers/BufferObjects.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(OpenGLIndexBuffer, IndexBuffer, "Wm3.OpenGLIndexBuffer");
WM3_IMPLEMENT_FACTORY(OpenGLIndexBuffer);

namespace
{

// Index buffer objects alive in the process; it feeds the release line.
int gsBufferObjects = 0;

GLsizeiptr ByteCount(int quantity)
{
    // Widened before multiplying so large counts do not overflow int; 1000 indices give 4000
    // bytes.
    return static_cast<GLsizeiptr>(quantity) * 4;
}

}

OpenGLIndexBuffer::OpenGLIndexBuffer() = default;

OpenGLIndexBuffer::OpenGLIndexBuffer(int usage, int quantity)
    : IndexBuffer(usage, quantity)
{
    // mValid stays false unless every step below succeeds; without buffer objects mName stays 0
    // and every lock is refused.
    mValid = false;
    if (!HasBufferObjects())
    {
        return;
    }
    glGetError();
    glGenBuffersARB(1, &mName);
    if (BufferCallFailed("OpenGLIndexBuffer: error on glGenBuffersARB: "))
    {
        mName = 0;
        return;
    }
    // Counted right after creation, so the decrement in ReleaseHWResources matches even when a
    // later step fails and the name is kept.
    ++gsBufferObjects;
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, mName);
    bool made = !BufferCallFailed("OpenGLIndexBuffer: error on glBindBuffersARB: ");
    if (made)
    {
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER, ByteCount(mMaxQuantity), nullptr, BufferStorageHint(mUsage));
        made = !BufferCallFailed("OpenGLIndexBuffer: error on glBufferDataARB: ");
    }
    // An empty buffer has nothing to zero, so it is not mapped.
    if (made && mMaxQuantity > 0)
    {
        void* indices = glMapBufferARB(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
        made = !BufferCallFailed("OpenGLIndexBuffer: error on glMapBufferARB: ") && indices;
        // Unmapped whenever it was mapped, even after an error, so the buffer is never left
        // mapped.
        if (indices)
        {
            std::memset(indices, 0, static_cast<std::size_t>(ByteCount(mMaxQuantity)));
            glUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER);
            made = !BufferCallFailed("OpenGLIndexBuffer: error on glUnmapBufferARB: ") && made;
        }
    }
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    made = !BufferCallFailed("OpenGLIndexBuffer: error on glBindBufferARB(0): ") && made;
    mValid = made;
}

OpenGLIndexBuffer::~OpenGLIndexBuffer()
{
    ReleaseHWResources();
}

bool OpenGLIndexBuffer::LockRange(int, int)
{
    return Lock();
}

bool OpenGLIndexBuffer::Lock()
{
    // A failed lock leaves the count as it was: the caller releases only the
    // locks it got.
    if (mName == 0)
    {
        return false;
    }
    if (mLockCount > 0)
    {
        ++mLockCount;
        return true;
    }
    glGetError();
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, mName);
    if (BufferCallFailed("OpenGLIndexBuffer::Lock: error on glBindBufferARB: "))
    {
        return false;
    }
    bool locked = true;
    if (mUsage != 0)
    {
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER, ByteCount(mMaxQuantity), nullptr, BufferStorageHint(mUsage));
        locked = !BufferCallFailed("OpenGLIndexBuffer::Lock: error on glBufferDataARB: ");
    }
    void* indices = nullptr;
    if (locked)
    {
        indices = glMapBufferARB(GL_ELEMENT_ARRAY_BUFFER, BufferMapAccess(mUsage));
        // glGetError is read directly so the code can be logged; an error and a null pointer both
        // fail the lock.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR || !indices)
        {
            Renderer::BufferLog().Error("OpenGLIndexBuffer::Lock: error on glMapBufferARB: %d",
                static_cast<int>(error));
            locked = false;
        }
    }
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    // If unbinding fails after a good map, the map is undone so a failed lock leaves nothing
    // mapped.
    if (BufferCallFailed("OpenGLIndexBuffer::Lock: error on glBindBufferARB(0): ") && locked)
    {
        Renderer::BufferLog().Error("OpenGLIndexBuffer: error, could not lock");
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, mName);
        glUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
        glGetError();
        locked = false;
    }
    if (!locked)
    {
        return false;
    }
    mMapped = static_cast<unsigned char*>(indices);
    mLockCount = 1;
    // Only first mappings count, so nested locks do not invalidate IndicesBelow's kept answer.
    ++mLocks;
    return true;
}

void OpenGLIndexBuffer::ReleaseLock()
{
    // A release without a lock is ignored, and a nested one only lowers the count.
    if (mLockCount == 0 || --mLockCount > 0)
    {
        return;
    }
    glGetError();
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, mName);
    BufferCallFailed("OpenGLIndexBuffer::ReleaseLock: error on glBindBufferARB: ");
    glUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER);
    BufferCallFailed("OpenGLIndexBuffer::ReleaseLock: error on glUnmapBufferARB: ");
    // The pointer is dropped even when unmapping failed; the failures are only logged.
    mMapped = nullptr;
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    BufferCallFailed("OpenGLIndexBuffer::ReleaseLock: error on glBindBufferARB(0): ");
}

bool OpenGLIndexBuffer::IndicesBelow(int count, int vertexQuantity)
{
    // A mapped buffer cannot be mapped again for reading, and counts past mMaxQuantity would read
    // beyond the storage.
    if (mName == 0 || mLockCount > 0 || count < 0 || count > mMaxQuantity)
    {
        return false;
    }
    if (mCheck.mDone && mCheck.mLocks == mLocks && mCheck.mCount == count && mCheck.mVertices == vertexQuantity)
    {
        return mCheck.mBelow;
    }
    glGetError();
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, mName);
    // A count of 0 maps nothing: read is true and past equals indices + 0, so the answer is true.
    const void* mapped = count > 0 ? glMapBufferARB(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY) : nullptr;
    const auto* indices = static_cast<const std::uint32_t*>(mapped);
    // A vertex count of 0 or less gives limit 0, so any index fails. Example: indices {0, 5, 2}
    // with 4 vertices stop at 5, which is logged.
    const std::uint32_t limit = vertexQuantity > 0 ? static_cast<std::uint32_t>(vertexQuantity) : 0;
    const std::uint32_t* past = indices ? std::find_if(indices, indices + count,
                                              [limit](std::uint32_t index) { return index >= limit; })
                                        : nullptr;
    const bool read = count == 0 || indices;
    const bool below = read && past == indices + count;
    if (read && !below)
    {
        Renderer::BufferLog().Error("OpenGLIndexBuffer: '%s' holds index %u, past its %d vertices",
            GetName().GetText(), *past, vertexQuantity);
    }
    if (indices)
    {
        glUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER);
    }
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Any GL error since the opening glGetError, or a failed map, counts as a failed read.
    const bool failed = glGetError() != GL_NO_ERROR || !read;
    // A read that failed is tried again at the next draw.
    mCheck = IndexCheck{!failed, mLocks, count, vertexQuantity, below && !failed};
    return mCheck.mBelow;
}

unsigned char* OpenGLIndexBuffer::GetPointer(int start)
{
    // The lock maps the whole buffer: the start counts from its first index.
    return mMapped && start >= 0 && start <= mMaxQuantity ? mMapped + ByteCount(start) : nullptr;
}

bool OpenGLIndexBuffer::ReleaseHWResources()
{
    if (mName == 0)
    {
        return true;
    }
    glGetError();
    glDeleteBuffersARB(1, &mName);
    BufferCallFailed("OpenGLIndexBuffer::ReleaseHWResources: error on glDeleteBuffersARB: ");
    // 0, not a name: a later lock or release finds no buffer object.
    mName = 0;
    mMapped = nullptr;
    mLockCount = 0;
    // Decremented only when a name existed, matching the count made in the constructor.
    --gsBufferObjects;
    Renderer::BufferLog().Info("OpenGLIndexBuffer::ReleaseHWResources: VBO usage %d, '%s'", gsBufferObjects,
        GetName().GetText());
    return true;
}

int OpenGLIndexBuffer::GetMemorySize() const
{
    return IndexBuffer::GetMemorySize() + 32;
}

}
