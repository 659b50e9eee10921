/*
 * Keeps each declaration element of a VertexBuffer in its own OpenGL ARB array buffer object, one
 * Stream per element packed at its type size, found by semantic and index through mStreamTable.
 * The constructor makes and zeroes each stream's object, Lock and ReleaseLock map and unmap one
 * stream with a nesting count, and ReleaseHWResources deletes the objects and the occlusion query.
 * GetStreamBinding tells a draw how to feed an element: components and GL type from
 * ELEMENT_FORMATS, its buffer object, and whether it goes to a client array, a generic attribute,
 * or neither. Occlusion results share the process-wide OcclusionQuerySupport state.
 */
#include "renderer/opengl/buffers/OpenGLVertexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/buffers/BufferObjects.h"
#include "renderer/opengl/buffers/OcclusionQuerySupport.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(OpenGLVertexBuffer, VertexBuffer, "Wm3.OpenGLVertexBuffer");
WM3_IMPLEMENT_FACTORY(OpenGLVertexBuffer);

namespace
{

// Alive in the process; they feed the log lines.
int gsVertexBuffers = 0;
int gsBufferObjects = 0;

struct ElementFormat
{
    int mComponents;
    GLenum mType;
};

// By element type (VertexDeclaration).
constexpr ElementFormat ELEMENT_FORMATS[VertexDeclaration::TYPE_QUANTITY] = {{1, GL_FLOAT}, {2, GL_FLOAT},
    {3, GL_FLOAT}, {4, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {1, GL_SHORT}, {2, GL_SHORT}, {3, GL_SHORT},
    {4, GL_SHORT}, {4, GL_UNSIGNED_BYTE}, {4, GL_UNSIGNED_BYTE}, {4, GL_UNSIGNED_BYTE}};

// The client array a semantic feeds: positions, normals, colours (the second
// colour too, where no attribute arrays take it) and texture coordinates.
GLenum ClientArrayOf(int semantic)
{
    switch (semantic)
    {
    case 0:
        return GL_VERTEX_ARRAY;
    case 3:
        return GL_NORMAL_ARRAY;
    case 4:
    case 5:
        return GL_COLOR_ARRAY;
    case 6:
        return GL_TEXTURE_COORD_ARRAY;
    default:
        return 0;
    }
}

// Whether the array's pointer call takes the components and type; one that does
// not would leave the array on with the pointer it had before.
bool ArrayTakes(GLenum clientArray, const ElementFormat& format)
{
    // Example: a four-component GL_UNSIGNED_BYTE format passes for GL_COLOR_ARRAY but not for
    // normals or texture coordinates.
    const bool bytes = format.mType == GL_UNSIGNED_BYTE;
    switch (clientArray)
    {
    case GL_VERTEX_ARRAY:
        return !bytes && format.mComponents >= 2;
    case GL_NORMAL_ARRAY:
        return !bytes && format.mComponents == 3;
    case GL_COLOR_ARRAY:
        return format.mComponents >= 3;
    case GL_TEXTURE_COORD_ARRAY:
        return !bytes;
    default:
        return false;
    }
}

bool IsGenericAttribute(int semantic)
{
    // Semantic 5 is also mapped by ClientArrayOf, so its binding can carry both a client array and
    // a generic attribute.
    return semantic == 1 || semantic == 2 || semantic == 5 || semantic == 7 || semantic == 8;
}

bool HasQueries()
{
    // All six query entry points must be loaded; without them EnableOcclusionQuery makes no query
    // and reports failure.
    return glGenQueriesARB && glDeleteQueriesARB && glBeginQueryARB && glEndQueryARB && glGetQueryObjectivARB
        && glGetQueryObjectuivARB;
}

}

OpenGLVertexBuffer::OpenGLVertexBuffer()
{
    ++gsVertexBuffers;
}

OpenGLVertexBuffer::OpenGLVertexBuffer(VertexDeclaration* declaration, int quantity)
    : VertexBuffer(declaration, quantity)
{
    ++gsVertexBuffers;
    // mValid stays false unless every stream's object is made and the final unbind succeeds.
    mValid = false;
    const int elements = mDeclaration ? mDeclaration->GetElementQuantity() : 0;
    mStreams.resize(static_cast<std::size_t>(elements));
    for (int k = 0; k < elements; ++k)
    {
        Stream& stream = mStreams[static_cast<std::size_t>(k)];
        int usage = 0;
        mDeclaration->GetElement(k, stream.mSemantic, stream.mType, stream.mSemanticIndex, usage);
        stream.mUsage = usage;
        // The type size is the stream's whole stride, since each element has its own buffer.
        stream.mSize = VertexDeclaration::GetTypeSize(stream.mType);
    }
    mStreamTable.Build(mDeclaration, elements);
    // Without buffer objects the streams exist with name 0, and each lock logs that the VBO does
    // not exist.
    if (!HasBufferObjects())
    {
        return;
    }
    glGetError();
    bool made = true;
    // Stops at the first failure: later streams keep name 0, and objects already made are deleted
    // by ReleaseHWResources.
    for (Stream& stream : mStreams)
    {
        made = MakeBufferObject(stream);
        if (!made)
        {
            break;
        }
    }
    // MakeBufferObject leaves its buffer bound, so the binding is reset once here even after a
    // failure.
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    if (BufferCallFailed("OpenGLVertexBuffer: error on releasing via glBindBufferARB: ") || !made)
    {
        return;
    }
    // Logged only when every stream was made.
    Renderer::BufferLog().Info("Wm3VB usage %d, VBO usage %d", gsVertexBuffers, gsBufferObjects);
    mValid = true;
}

bool OpenGLVertexBuffer::MakeBufferObject(Stream& stream)
{
    glGenBuffersARB(1, &stream.mName);
    if (BufferCallFailed("OpenGLVertexBuffer: error on glGenBuffersARB: "))
    {
        stream.mName = 0;
        return false;
    }
    // Counted right after creation so ReleaseHWResources, which deletes any nonzero name, keeps
    // the count balanced even when a later step fails.
    ++gsBufferObjects;
    glBindBufferARB(GL_ARRAY_BUFFER, stream.mName);
    if (BufferCallFailed("OpenGLVertexBuffer: error on glBindBufferARB: "))
    {
        return false;
    }
    // Widened before multiplying; a 12-byte element over 100 vertices gives 1200 bytes.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(stream.mSize) * mMaxQuantity;
    glBufferDataARB(GL_ARRAY_BUFFER, bytes, nullptr, BufferStorageHint(stream.mUsage));
    if (BufferCallFailed("OpenGLVertexBuffer: error on glBufferDataARB: "))
    {
        return false;
    }
    // Zero bytes leave nothing to zero, so the buffer is not mapped.
    if (bytes == 0)
    {
        return true;
    }
    void* data = glMapBufferARB(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    if (BufferCallFailed("OpenGLVertexBuffer: error on glMapBuffersARB: ") || !data)
    {
        return false;
    }
    std::memset(data, 0, static_cast<std::size_t>(bytes));
    glUnmapBufferARB(GL_ARRAY_BUFFER);
    return !BufferCallFailed("OpenGLVertexBuffer: error on glUnmapBuffersARB: ");
}

OpenGLVertexBuffer::~OpenGLVertexBuffer()
{
    // Decremented before releasing, so the release log lines already leave this buffer out of the
    // count.
    --gsVertexBuffers;
    ReleaseHWResources();
}

OpenGLVertexBuffer::Stream* OpenGLVertexBuffer::FindStream(int semantic, int index)
{
    const int element = mStreamTable.Find(semantic, index);
    return element < 0 ? nullptr : &mStreams[static_cast<std::size_t>(element)];
}

bool OpenGLVertexBuffer::LockRange(int semantic, int index, int, int)
{
    // The range is ignored: every lock maps the whole stream.
    return Lock(semantic, index);
}

bool OpenGLVertexBuffer::Lock(int semantic, int index)
{
    // A failed lock leaves the count as it was: the caller releases only the
    // locks it got.
    Stream* stream = FindStream(semantic, index);
    if (!stream)
    {
        return false;
    }
    if (stream->mName == 0)
    {
        Renderer::BufferLog().Error("OglVertexBuffer: Lock failed, VBO does not exist");
        return false;
    }
    if (stream->mLockCount > 0)
    {
        ++stream->mLockCount;
        return true;
    }
    glGetError();
    glBindBufferARB(GL_ARRAY_BUFFER, stream->mName);
    if (BufferCallFailed("OpenGLVertexBuffer::Lock: error on glBindBufferARB: "))
    {
        return false;
    }
    void* data = glMapBufferARB(GL_ARRAY_BUFFER, BufferMapAccess(stream->mUsage));
    // A map error is treated as no pointer; the unbind below still runs before failing.
    if (BufferCallFailed("OpenGLVertexBuffer::Lock: error on glMapBufferARB: "))
    {
        data = nullptr;
    }
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    BufferCallFailed("OpenGLVertexBuffer::Lock: error on glBindBufferARB(0): ");
    if (!data)
    {
        return false;
    }
    stream->mMapped = static_cast<unsigned char*>(data);
    stream->mLockCount = 1;
    return true;
}

bool OpenGLVertexBuffer::ReleaseLock(int semantic, int index)
{
    Stream* stream = FindStream(semantic, index);
    if (!stream || stream->mLockCount == 0)
    {
        return false;
    }
    if (--stream->mLockCount > 0)
    {
        return true;
    }
    glGetError();
    glBindBufferARB(GL_ARRAY_BUFFER, stream->mName);
    bool released = !BufferCallFailed("OpenGLVertexBuffer::ReleaseLock: error on glBindBufferARB: ");
    glUnmapBufferARB(GL_ARRAY_BUFFER);
    // False if any step failed, but the count is already 0 and the pointer is dropped either way.
    released = !BufferCallFailed("OpenGLVertexBuffer::ReleaseLock: error on glUnmapBufferARB: ") && released;
    stream->mMapped = nullptr;
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    return !BufferCallFailed("OpenGLVertexBuffer::ReleaseLock: error on glBindBufferARB(0): ") && released;
}

unsigned char* OpenGLVertexBuffer::GetStreamPointer(int semantic, int index, int start)
{
    // The lock maps the whole stream: the start counts from its first vertex.
    Stream* stream = FindStream(semantic, index);
    // start may equal mMaxQuantity, one past the last vertex.
    if (!stream || !stream->mMapped || start < 0 || start > mMaxQuantity)
    {
        return nullptr;
    }
    // Example: a 12-byte element at start 5 gives mMapped + 60.
    return stream->mMapped + static_cast<std::ptrdiff_t>(start) * stream->mSize;
}

int OpenGLVertexBuffer::GetStreamStride(int semantic, int index)
{
    const Stream* stream = FindStream(semantic, index);
    return stream ? stream->mSize : 0;
}

bool OpenGLVertexBuffer::ReleaseHWResources()
{
    for (Stream& stream : mStreams)
    {
        if (stream.mName == 0)
        {
            continue;
        }
        glGetError();
        glDeleteBuffersARB(1, &stream.mName);
        BufferCallFailed("OpenGLVertexBuffer::ReleaseHWResources: error on glDeleteBuffersARB: ");
        --gsBufferObjects;
        stream.mName = 0;
        stream.mMapped = nullptr;
        // Lock counts are reset, so a released stream is no longer locked and later locks fail on
        // name 0.
        stream.mLockCount = 0;
        Renderer::BufferLog().Info("OpenGLVertexBuffer::ReleaseHWResources: VBO usage %d '%s'", gsBufferObjects,
            GetName().GetText());
    }
    if (mQuery != 0)
    {
        glGetError();
        glDeleteQueriesARB(1, &mQuery);
        BufferCallFailed("OpenGLVertexBuffer::ReleaseHWResources: error on glDeleteQueriesARB: ");
        mQuery = 0;
        // Deleting the query also turns occlusion queries off until they are enabled again.
        mOcclusionQueryEnabled = false;
    }
    return true;
}

bool OpenGLVertexBuffer::EnableOcclusionQuery(bool enabled)
{
    // The old query is always deleted first, so disabling frees it and each enable gets a new
    // query object.
    if (mQuery != 0)
    {
        glGetError();
        glDeleteQueriesARB(1, &mQuery);
        BufferCallFailed("OpenGLVertexBuffer::EnableOcclusionQuery: error on glDeleteQueriesARB: ");
        mQuery = 0;
    }
    if (enabled && HasQueries())
    {
        glGetError();
        glGenQueriesARB(1, &mQuery);
        if (BufferCallFailed("OpenGLVertexBuffer::EnableOcclusionQuery: error on glGenQueriesARB: "))
        {
            mQuery = 0;
        }
    }
    mOcclusionQueryEnabled = mQuery != 0;
    // Example: enabling without the query entry points leaves mQuery 0 and answers false.
    return !enabled || mQuery != 0;
}

bool OpenGLVertexBuffer::OcclusionQueryResult(bool wait, int& samples)
{
    samples = -1;
    if (!OcclusionQuerySupport::IsSupported())
    {
        return false;
    }
    if (!mOcclusionQueryEnabled)
    {
        Renderer::BufferLog().Error("OpenGLVertexBuffer::OcclusionQueryResult: query not enabled/supported");
        return false;
    }
    glGetError();
    // A query that has not run yet answers with an error: the wait ends there, and
    // the query is not taken for one that never answers.
    bool failed = false;
    const auto available = [this, &failed]() {
        GLint answer = 0;
        glGetQueryObjectivARB(mQuery, GL_QUERY_RESULT_AVAILABLE, &answer);
        failed = BufferCallFailed("OpenGLVertexBuffer::OcclusionQueryResult: error on glGetQueryObjectivARB: ");
        return failed || answer != 0;
    };
    if (wait)
    {
        // Flushed first so the commands before the query reach the device and the wait can end.
        glFlush();
        if (!OcclusionQuerySupport::WaitFor(available))
        {
            Renderer::BufferLog().Error("OpenGLVertexBuffer::OcclusionQueryResult: query not supported");
            OcclusionQuerySupport::SetUnsupported();
            return false;
        }
    }
    else if (!available())
    {
        return false;
    }
    // A GL error ended the poll; no result is read.
    if (failed)
    {
        return false;
    }
    GLuint result = 0;
    glGetQueryObjectuivARB(mQuery, GL_QUERY_RESULT, &result);
    if (BufferCallFailed("OpenGLVertexBuffer::OcclusionQueryResult: error on glGetQueryObjectuivARB: "))
    {
        return false;
    }
    // Clamped to 0x7FFFFFFF, the largest int, so a huge count cannot turn negative.
    samples = static_cast<int>(std::min<GLuint>(result, 0x7FFFFFFF));
    return true;
}

OpenGLVertexBuffer::StreamBinding OpenGLVertexBuffer::GetStreamBinding(int element) const
{
    StreamBinding binding;
    if (element < 0 || element >= GetStreamQuantity())
    {
        // Out-of-range elements get the default StreamBinding.
        return binding;
    }
    const Stream& stream = mStreams[static_cast<std::size_t>(element)];
    // stream.mType indexes the table, so it must be below TYPE_QUANTITY.
    const ElementFormat& format = ELEMENT_FORMATS[stream.mType];
    binding.mComponents = format.mComponents;
    binding.mType = format.mType;
    binding.mTextureUnit = stream.mSemanticIndex;
    binding.mBufferName = stream.mName;
    // The locks write the first element of a semantic and index; a later one is
    // never written, and drawing it would hide the stream that is.
    if (mStreamTable.Find(stream.mSemantic, stream.mSemanticIndex) != element)
    {
        // Such a duplicate keeps its format and buffer name but gets no client array or generic
        // attribute.
        return binding;
    }
    const GLenum clientArray = ClientArrayOf(stream.mSemantic);
    // An array whose pointer call cannot take this format is left out rather than fed from a stale
    // pointer.
    binding.mClientArray = ArrayTakes(clientArray, format) ? clientArray : 0;
    binding.mGenericAttribute = IsGenericAttribute(stream.mSemantic);
    return binding;
}

int OpenGLVertexBuffer::GetMemorySize() const
{
    return Object::GetMemorySize() + 16 + 2520;
}

}
