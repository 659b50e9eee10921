/*
 * Makes OpenGL device copies of a lockable geometry's vertex and index interfaces and draws its
 * triangles from them. Bind hands each interface without a copy to BindVertices or BindIndices.
 * These check the size against the memory copies, create the buffer, attach it and list the
 * interface for release. Shared vertex copies are also kept in mVertexBuffers, keyed by the memory
 * buffer. DrawElements2 binds on demand, points every drawn stream at its buffer object, draws the
 * indexed triangles and then switches the same arrays off.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "foundation/logging/LogChannel.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/buffers/OpenGLIndexBuffer.h"
#include "renderer/opengl/buffers/OpenGLVertexBuffer.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/MemoryIndexBuffer.h"
#include "scene/vertexdata/MemoryVertexBuffer.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstdint>

// Lockable geometry: the device copies of its interfaces and the draw from them.

namespace Wm3
{

namespace
{

// The bytes of vertex data a memory copy holds: a memory buffer's streams, all
// of which a file's buffer has or none; a buffer of another kind, made by code,
// holds every stream of its declaration.
std::int64_t HeldBytes(VertexBuffer* buffer)
{
    // A null buffer, or one without a declaration, holds 0 bytes.
    const VertexDeclaration* declaration = buffer ? buffer->GetDeclaration() : nullptr;
    auto* memory = DynamicCast<MemoryVertexBuffer>(buffer);
    std::int64_t bytes = 0;
    for (int k = 0; declaration && k < declaration->GetElementQuantity(); ++k)
    {
        // Only a memory buffer is checked stream by stream, and an element whose stream pointer is
        // null adds nothing. Example: elements of 12 and 8 bytes, maximum quantity 100, only the
        // first stream present: 1200 bytes.
        if (!memory
            || memory->GetStreamPointer(declaration->GetElementSemantic(k), declaration->GetElementSemanticIndex(k), 0))
        {
            // Widened to 64 bits before multiplying, so a large maximum quantity cannot overflow
            // an int.
            bytes += std::int64_t{VertexDeclaration::GetTypeSize(declaration->GetElementType(k))}
                * buffer->GetMaxQuantity();
        }
    }
    return bytes;
}

// The device copy of a lockable geometry is sized by numbers a file gives (the
// maximum quantities), which no data need back; it is made only as large as the
// memory copies it mirrors, which the load paid for.
bool MirrorsHeldData(const VertexDeclaration& declaration, int quantity, std::int64_t held)
{
    // The bytes the combined declaration needs for quantity vertices; the copy is refused when
    // this exceeds what the memory copies hold.
    std::int64_t bytes = 0;
    for (int k = 0; k < declaration.GetElementQuantity(); ++k)
    {
        bytes += std::int64_t{VertexDeclaration::GetTypeSize(declaration.GetElementType(k))} * quantity;
    }
    return bytes <= held;
}

bool HasAttributeArrays()
{
    // Attribute arrays are used only when all three entry points were imported.
    return glVertexAttribPointerARB && glEnableVertexAttribArrayARB && glDisableVertexAttribArrayARB;
}

// A second colour is the one stream that has a client array and is fed as a
// generic attribute: it goes to SECOND_COLOR_ATTRIBUTE where the driver has
// attribute arrays.
bool FeedsAttribute(const OpenGLVertexBuffer::StreamBinding& stream)
{
    return stream.mGenericAttribute && stream.mClientArray != 0 && HasAttributeArrays();
}

// Texture coordinates of a unit the driver lacks are not drawn: pointing them
// would change the arrays of another unit.
bool IsDrawn(const OpenGLVertexBuffer::StreamBinding& stream, int textureUnits)
{
    if (FeedsAttribute(stream))
    {
        return true;
    }
    // Any other stream needs a client array, and texture coordinates also need a unit below the
    // driver's count.
    return stream.mClientArray != 0
        && (stream.mClientArray != GL_TEXTURE_COORD_ARRAY || stream.mTextureUnit < textureUnits);
}

// Whether every stream drawn and the indices are in buffer objects: a released
// copy has none, and its offsets would be read as client memory.
bool AllInBufferObjects(const OpenGLVertexBuffer& vertices, const OpenGLIndexBuffer& indices, int textureUnits)
{
    for (int k = 0; k < vertices.GetStreamQuantity(); ++k)
    {
        const OpenGLVertexBuffer::StreamBinding stream = vertices.GetStreamBinding(k);
        if (IsDrawn(stream, textureUnits) && stream.mBufferName == 0)
        {
            return false;
        }
    }
    // An index copy without a buffer name also fails the check.
    return indices.GetBufferName() != 0;
}

void PointStream(const OpenGLVertexBuffer::StreamBinding& stream)
{
    switch (stream.mClientArray)
    {
    case GL_VERTEX_ARRAY:
        // The null pointer is offset 0 into the buffer object bound to GL_ARRAY_BUFFER, which
        // DrawElements2 binds just before this call.
        glVertexPointer(stream.mComponents, stream.mType, 0, nullptr);
        break;
    case GL_NORMAL_ARRAY:
        glNormalPointer(stream.mType, 0, nullptr);
        break;
    case GL_COLOR_ARRAY:
        glColorPointer(stream.mComponents, stream.mType, 0, nullptr);
        break;
    default:
        // Every array other than the three named ones goes to the texture-coordinate pointer of
        // the client-active unit.
        glTexCoordPointer(stream.mComponents, stream.mType, 0, nullptr);
        break;
    }
}

}

// ---- binding ------------------------------------------------------------------------

void OpenGLRenderer::Bind(LockableGeometry* geometry)
{
    if (!geometry)
    {
        return;
    }
    VertexInterface* vertices = geometry->GetVertexInterface();
    // Interfaces that already have a copy are left alone. A failed vertex copy stops before the
    // indices and the effect are handled.
    if (vertices && !vertices->GetHardwareBuffer() && !BindVertices(geometry))
    {
        return;
    }
    IndexInterface* indices = geometry->GetIndexInterface();
    if (indices && !indices->GetHardwareBuffer() && !BindIndices(geometry))
    {
        return;
    }
    // Reached only when both halves succeeded or needed nothing.
    if (LockableEffect* effect = geometry->GetLockableEffect())
    {
        effect->Bind(this);
    }
}

bool OpenGLRenderer::BindVertices(LockableGeometry* geometry)
{
    VertexInterface* vertices = geometry->GetVertexInterface();
    VertexBuffer* memory = vertices->GetMemoryBuffer();
    if (!memory || !memory->GetDeclaration())
    {
        return false;
    }
    LockableEffect* effect = geometry->GetLockableEffect();
    VertexInterface* effectVertices = effect ? effect->GetVertexInterface() : nullptr;
    // A fresh declaration holds the geometry's elements first and then the effect's, so one device
    // buffer carries the streams of both interfaces.
    SmartPointer<VertexDeclaration> declaration = new VertexDeclaration;
    declaration->AppendElementsFrom(*memory->GetDeclaration());
    if (effectVertices && effectVertices->GetDeclaration())
    {
        declaration->AppendElementsFrom(*effectVertices->GetDeclaration());
    }

    SmartPointer<VertexBuffer> buffer;
    const bool shared = vertices->SharesHardwareBuffer();
    if (shared)
    {
        // A shared memory buffer reuses the copy made for it earlier, but only when that copy's
        // declaration equals the combined one; otherwise a new copy replaces it in the map.
        const SmartPointer<VertexBuffer>* known = mVertexBuffers.Find(memory);
        if (known && *known && (*known)->GetDeclaration()->IsEqual(*declaration))
        {
            buffer = *known;
        }
    }
    if (!buffer)
    {
        BufferLog().Info("OpenGLRenderer2: Creating new hardware VBO");
        // The bytes both memory copies hold; the effect's copy counts only when the effect has an
        // interface.
        const std::int64_t held = HeldBytes(memory) + (effectVertices ? HeldBytes(effectVertices->GetMemoryBuffer()) : 0);
        if (!MirrorsHeldData(*declaration, vertices->GetMaxQuantity(), held))
        {
            BufferLog().Error("OpenGLRenderer2::Bind: Creation of VB failed");
            return false;
        }
        buffer = new OpenGLVertexBuffer(declaration, vertices->GetMaxQuantity());
        if (!buffer->IsValid())
        {
            BufferLog().Error("OpenGLRenderer2::Bind: Creation of VB failed");
            return false;
        }
        // The device copy starts with as many active vertices as the memory copy.
        buffer->SetActiveQuantity(memory->GetActiveQuantity());
        if (shared)
        {
            // Removing first makes the map hold the new copy for this memory buffer instead of the
            // old one.
            mVertexBuffers.Remove(memory);
            mVertexBuffers.Insert(memory, buffer);
        }
        if (memory->IsOcclusionQueryEnabled())
        {
            buffer->EnableOcclusionQuery(true);
        }
        buffer->SetName(geometry->GetName() + "-GlVB");
    }
    // Every interface that holds the copy is listed, a sharing one too, so that
    // releasing the renderer's buffers reaches all of them.
    ListOnce(mBoundVertexInterfaces, vertices);
    vertices->SetRenderer(this);
    // The geometry's interface and the effect's interface get the same buffer.
    vertices->SetHardwareBuffer(buffer, false);
    vertices->SynchronizeBuffers(true, false);
    if (effectVertices)
    {
        BufferLog().Info("OpenGLRenderer2: Creating new hardware VBO effect");
        ListOnce(mBoundEffectInterfaces, effectVertices);
        effectVertices->SetHardwareBuffer(buffer, false);
        effectVertices->SetRenderer(this);
        effectVertices->SynchronizeBuffers(true, false);
    }
    return true;
}

bool OpenGLRenderer::BindIndices(LockableGeometry* geometry)
{
    IndexInterface* indices = geometry->GetIndexInterface();
    IndexBuffer* memory = indices->GetMemoryBuffer();
    if (!memory)
    {
        return false;
    }
    BufferLog().Info("OpenGLRenderer2: Creating new hardware IB");
    // As for vertices: no larger than the indices the memory copy holds.
    if (DynamicCast<MemoryIndexBuffer>(memory) && !memory->GetPointer(0) && indices->GetMaxQuantity() > 0)
    {
        // Reached for a MemoryIndexBuffer with no data at index 0 and a positive maximum quantity.
        // Other index buffer kinds, and a maximum of 0, pass the check.
        BufferLog().Error("OpenGLRenderer2::Bind: Creation of hw IB failed");
        return false;
    }
    // Index copies are never shared: each call makes a new one with the memory copy's usage.
    SmartPointer<IndexBuffer> buffer = new OpenGLIndexBuffer(memory->GetUsage(), indices->GetMaxQuantity());
    if (!buffer->IsValid())
    {
        BufferLog().Error("OpenGLRenderer2::Bind: Creation of hw IB failed");
        return false;
    }
    buffer->SetActiveQuantity(memory->GetActiveQuantity());
    ListOnce(mBoundIndexInterfaces, indices);
    buffer->SetName(geometry->GetName() + "-GlIB");
    indices->SetHardwareBuffer(buffer, false);
    indices->SetRenderer(this);
    indices->SynchronizeBuffers(true);
    return true;
}

template <class I>
void OpenGLRenderer::ListOnce(Array<I*>& list, I* item)
{
    // A linear search; the item is appended only when it is absent, so binding again never lists
    // an interface twice.
    for (int i = 0; i < list.GetQuantity(); ++i)
    {
        if (list[i] == item)
        {
            return;
        }
    }
    list.Append(item);
}

// ---- drawing ------------------------------------------------------------------------

void OpenGLRenderer::DrawElements2()
{
    LockableGeometry* geometry = mLockableGeometry;
    if (!geometry)
    {
        BufferLog().Error("OpenGLRenderer2::DrawElements2: ERROR, geometry is NULL");
        return;
    }
    VertexInterface* vertices = geometry->GetVertexInterface();
    IndexInterface* indices = geometry->GetIndexInterface();
    const auto hasVertexCopy = [vertices]() { return vertices && vertices->GetHardwareBuffer(); };
    const auto hasIndexCopy = [indices]() { return indices && indices->GetHardwareBuffer(); };
    // When only one of the two copies exists, this is logged and then handled as if neither
    // existed.
    if (hasVertexCopy() != hasIndexCopy())
    {
        BufferLog().Error("OpenGLRenderer2:DrawElements2: WARNING: inconsistent buffers '%s'",
            geometry->GetName().GetText());
    }
    if (!hasVertexCopy() || !hasIndexCopy())
    {
        BufferLog().Info("OpenGLRenderer2::DrawElements2: WARNING: '%s' was not bound, binding now...",
            geometry->GetName().GetText());
        // The geometry's own Bind is asked to make the copies; if either is still missing, nothing
        // is drawn.
        geometry->Bind(this, 0);
        if (!hasVertexCopy() || !hasIndexCopy())
        {
            BufferLog().Info("OpenGLRenderer2::DrawElements2: WARNING: hw buffers could not be created for %s",
                geometry->GetName().GetText());
            return;
        }
    }
    // Copies another renderer made are not drawn here.
    auto* vertexBuffer = DynamicCast<OpenGLVertexBuffer>(vertices->GetHardwareBuffer());
    auto* indexBuffer = DynamicCast<OpenGLIndexBuffer>(indices->GetHardwareBuffer());
    // A copy of another class fails the cast and is skipped without a log.
    if (!vertexBuffer || !indexBuffer)
    {
        return;
    }
    const int count = indexBuffer->GetActiveQuantity();
    const int streams = vertexBuffer->GetStreamQuantity();
    const int textureUnits = GetTextureUnitCount();
    // Nothing is drawn when there are no active indices, or when a drawn stream or the indices are
    // outside buffer objects. Both buffer targets are then unbound and any pending GL error is
    // discarded.
    if (count == 0 || !AllInBufferObjects(*vertexBuffer, *indexBuffer, textureUnits))
    {
        glBindBufferARB(GL_ARRAY_BUFFER, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
        glGetError();
        return;
    }

    for (int k = 0; k < streams; ++k)
    {
        const OpenGLVertexBuffer::StreamBinding stream = vertexBuffer->GetStreamBinding(k);
        if (!IsDrawn(stream, textureUnits))
        {
            continue;
        }
        // Each stream has its own buffer object, bound before its pointer is set so that the
        // pointer's offset refers to it.
        glBindBufferARB(GL_ARRAY_BUFFER, stream.mBufferName);
        if (FeedsAttribute(stream))
        {
            // Unsigned bytes are normalised, so 255 reads as 1.0; other types are passed as they
            // are.
            const GLboolean normalized = stream.mType == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE;
            glVertexAttribPointerARB(SECOND_COLOR_ATTRIBUTE, stream.mComponents, stream.mType, normalized, 0, nullptr);
            glEnableVertexAttribArrayARB(SECOND_COLOR_ATTRIBUTE);
            continue;
        }
        if (stream.mClientArray == GL_TEXTURE_COORD_ARRAY)
        {
            // Texture-coordinate state is per unit, so the stream's unit is selected before its
            // array is pointed and enabled.
            SetActiveTextureUnit(stream.mTextureUnit);
        }
        PointStream(stream);
        glEnableClientState(stream.mClientArray);
    }

    // The query counts the samples the draw passes; it runs only when the vertex copy enables it
    // and has a query name.
    const GLuint query = vertexBuffer->IsOcclusionQueryEnabled() ? vertexBuffer->GetQuery() : 0;
    if (query != 0)
    {
        glBeginQueryARB(GL_SAMPLES_PASSED, query);
    }
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->GetBufferName());
    // Draws count 32-bit indices as triangles, starting at offset 0 of the index buffer object.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (query != 0)
    {
        glEndQueryARB(GL_SAMPLES_PASSED);
    }

    // Uses the same predicate as the enabling loop, so the same arrays are switched off, each
    // texture array on its own unit again.
    for (int k = 0; k < streams; ++k)
    {
        const OpenGLVertexBuffer::StreamBinding stream = vertexBuffer->GetStreamBinding(k);
        if (!IsDrawn(stream, textureUnits))
        {
            continue;
        }
        if (FeedsAttribute(stream))
        {
            glDisableVertexAttribArrayARB(SECOND_COLOR_ATTRIBUTE);
            continue;
        }
        if (stream.mClientArray == GL_TEXTURE_COORD_ARRAY)
        {
            SetActiveTextureUnit(stream.mTextureUnit);
        }
        glDisableClientState(stream.mClientArray);
    }
    // Leaves no array buffer bound, the current colour white and no pending GL error for the next
    // draw.
    glBindBufferARB(GL_ARRAY_BUFFER, 0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glGetError();
}

}
