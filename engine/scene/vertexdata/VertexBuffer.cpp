/*
 * Holds the declaration link and the vertex counts of every vertex buffer, and copies streams
 * between buffers through the subclasses' lock and pointer methods. CopyDataFrom and MapDataFrom
 * walk the destination's declaration and call CopyStreamFrom or MapStreamFrom for each element.
 * Both check quantities and then reach CopyStream, which checks usage and type, locks the source
 * and then the destination, copies, and releases both. Load, Save and GetDiskSize keep one field
 * order: declaration id, maximum quantity, active quantity, shared flag.
 */
#include "scene/vertexdata/VertexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexBuffer, Object, "Wm3.VertexBuffer");
WM3_IMPLEMENT_REGISTRATION(VertexBuffer);

namespace
{

// Both helpers answer -1 for a buffer without a declaration; otherwise they return whatever the
// declaration answers for the pair.
int TypeOf(const VertexBuffer* buffer, int semantic, int index)
{
    const VertexDeclaration* declaration = buffer->GetDeclaration();
    return declaration ? declaration->GetElementTypeOf(semantic, index) : -1;
}

int UsageOf(const VertexBuffer* buffer, int semantic, int index)
{
    const VertexDeclaration* declaration = buffer->GetDeclaration();
    return declaration ? declaration->GetElementUsageOf(semantic, index) : -1;
}

}

VertexBuffer::VertexBuffer() = default;

VertexBuffer::VertexBuffer(VertexDeclaration* declaration, int quantity)
    : mDeclaration(declaration),
      mMaxQuantity(quantity < 0 ? 0 : quantity),
      mActiveQuantity(mMaxQuantity)
{
}

VertexBuffer::~VertexBuffer() = default;

void VertexBuffer::SetActiveQuantity(int quantity)
{
    // With a maximum of 100, 150 becomes 100 and -3 becomes 0.
    mActiveQuantity = quantity < 0 ? 0 : (quantity > mMaxQuantity ? mMaxQuantity : quantity);
}

bool VertexBuffer::CopyDataFrom(VertexBuffer* source, bool activeOnly, bool force)
{
    // This check returns false without logging; CopyStreamFrom repeats it with messages.
    if (source->GetMaxQuantity() != GetMaxQuantity() || source->GetActiveQuantity() != GetActiveQuantity())
    {
        return false;
    }
    bool copied = true;
    const int quantity = mDeclaration ? mDeclaration->GetElementQuantity() : 0;
    // Each element is tried even after a failure, and the result is false if any one failed; with
    // force, failures are not logged. A declaration that names a pair twice copies that stream
    // once per element.
    for (int k = 0; k < quantity; ++k)
    {
        if (!CopyStreamFrom(source, mDeclaration->GetElementSemantic(k), mDeclaration->GetElementSemanticIndex(k),
                activeOnly, force))
        {
            if (!force)
            {
                LogInfo("VertexBuffer::CopyDataFrom: stream %d could not be copied", k);
            }
            copied = false;
        }
    }
    return copied;
}

bool VertexBuffer::MapDataFrom(VertexBuffer* source, bool activeOnly, bool force)
{
    if (source->GetMaxQuantity() != GetMaxQuantity() || source->GetActiveQuantity() != GetActiveQuantity())
    {
        return false;
    }
    bool copied = true;
    const int quantity = mDeclaration ? mDeclaration->GetElementQuantity() : 0;
    for (int k = 0; k < quantity; ++k)
    {
        int semantic = 0;
        int type = 0;
        int index = 0;
        int usage = 0;
        String name;
        // Only the semantic, index and name are used; CopyStream looks up type and usage itself.
        mDeclaration->GetElementWithName(k, semantic, type, index, usage, name);
        if (!MapStreamFrom(source, semantic, index, name, activeOnly, force))
        {
            if (!force)
            {
                LogInfo("VertexBuffer::MapDataFrom: stream %d could not be copied", k);
            }
            copied = false;
        }
    }
    return copied;
}

bool VertexBuffer::CopyStreamFrom(VertexBuffer* source, int semantic, int index, bool activeOnly, bool force)
{
    constexpr const char* operation = "VertexBuffer::CopyStreamFrom";
    return QuantitiesMatch(source, operation) && CopyStream(source, semantic, index, index, activeOnly, force, operation);
}

bool VertexBuffer::MapStreamFrom(VertexBuffer* source, int semantic, int index, const String& name, bool activeOnly,
    bool force)
{
    constexpr const char* operation = "VertexBuffer::MapStreamFrom";
    if (!QuantitiesMatch(source, operation))
    {
        return false;
    }
    // The source stream defaults to the same semantic index. A name picks the index of the source
    // element with that name, but only when that element has the same semantic; a missing or
    // mismatched name keeps the default after logging.
    int sourceIndex = index;
    if (name.GetLength() > 0)
    {
        const VertexDeclaration* declaration = source->GetDeclaration();
        const int element = declaration ? declaration->FindElementByName(name) : -1;
        if (element < 0)
        {
            LogInfo("%s: name '%s' not found in source declaration", operation, name.GetText());
        }
        else if (declaration->GetElementSemantic(element) == semantic)
        {
            sourceIndex = declaration->GetElementSemanticIndex(element);
        }
        else
        {
            LogError("%s: error, name '%s' used for different semantic", operation, name.GetText());
        }
    }
    return CopyStream(source, semantic, sourceIndex, index, activeOnly, force, operation);
}

bool VertexBuffer::QuantitiesMatch(VertexBuffer* source, const char* operation) const
{
    if (source->GetMaxQuantity() != GetMaxQuantity())
    {
        LogError("%s: buffer max quantities differ", operation);
        return false;
    }
    if (source->GetActiveQuantity() != GetActiveQuantity())
    {
        LogError("%s: buffer active quantities differ", operation);
        return false;
    }
    return true;
}

bool VertexBuffer::CopyStream(VertexBuffer* source, int semantic, int sourceIndex, int index, bool activeOnly,
    bool force, const char* operation)
{
    const int sourceType = TypeOf(source, semantic, sourceIndex);
    if (sourceType < 0)
    {
        // A source that lacks the stream counts as success, so destination streams with no source
        // counterpart are left untouched.
        return true;
    }
    const int sourceUsage = UsageOf(source, semantic, sourceIndex);
    // Reading is refused only from a write-only source whose stream usage lies from USAGE_DYNAMIC
    // to USAGE_STATIC, and force lifts the refusal.
    if (sourceUsage >= VertexDeclaration::USAGE_DYNAMIC && sourceUsage <= VertexDeclaration::USAGE_STATIC
        && source->IsWriteOnly() && !force)
    {
        LogError("%s: can not read from write-only or static buffer", operation);
        return false;
    }
    // A static destination stream accepts writes only while mInitializationPhase is set, or with
    // force.
    if (UsageOf(this, semantic, index) == VertexDeclaration::USAGE_STATIC && !mInitializationPhase && !force)
    {
        LogError("%s: static streams can not be written outside initialization", operation);
        return false;
    }
    if (TypeOf(this, semantic, index) != sourceType)
    {
        LogError("%s: types differ", operation);
        return false;
    }
    // Locks are taken source first, and each later failure releases whatever was already locked
    // before returning.
    if (!source->Lock(semantic, sourceIndex))
    {
        LogError("%s: source stream could not be locked", operation);
        return false;
    }
    if (!Lock(semantic, index))
    {
        source->ReleaseLock(semantic, sourceIndex);
        LogError("%s: destination stream could not be locked", operation);
        return false;
    }
    const unsigned char* from = source->GetStreamPointer(semantic, sourceIndex, 0);
    // The destination pointer is asked for only when the source's exists, and that decides which
    // message is logged.
    unsigned char* to = from ? GetStreamPointer(semantic, index, 0) : nullptr;
    if (!from || !to)
    {
        source->ReleaseLock(semantic, sourceIndex);
        ReleaseLock(semantic, index);
        if (from)
        {
            LogError("%s: no destination stream pointer", operation);
        }
        else
        {
            LogError("%s: no source stream pointer", operation);
        }
        return false;
    }
    const int size = VertexDeclaration::GetTypeSize(sourceType);
    // The counts come from this buffer; QuantitiesMatch has already made them equal to the
    // source's.
    const int quantity = activeOnly ? GetActiveQuantity() : GetMaxQuantity();
    const int fromStride = source->GetStreamStride(semantic, sourceIndex);
    const int toStride = GetStreamStride(semantic, index);
    // Packed streams on both sides move in one call: size 12 and 100 vertices is 1200 bytes.
    // Otherwise each vertex moves on its own, with each side stepped by its own stride, for
    // example 32 bytes in an interleaved layout. memmove stays correct when the two ranges
    // overlap.
    if (fromStride == size && toStride == size)
    {
        std::memmove(to, from, static_cast<std::size_t>(quantity) * static_cast<std::size_t>(size));
    }
    else
    {
        for (int v = 0; v < quantity; ++v, from += fromStride, to += toStride)
        {
            std::memmove(to, from, static_cast<std::size_t>(size));
        }
    }
    source->ReleaseLock(semantic, sourceIndex);
    ReleaseLock(semantic, index);
    return true;
}

int VertexBuffer::GetMemorySize() const
{
    return Object::GetMemorySize() + 16;
}

void VertexBuffer::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    std::uint32_t id = 0;
    std::int32_t maxQuantity = 0;
    std::int32_t activeQuantity = 0;
    stream.Read4(id);
    record.AddLinkId(id);
    stream.Read4(maxQuantity);
    stream.Read4(activeQuantity);
    stream.ReadBool(mShared);
    // A negative maximum fails the stream and returns before any count is stored, so the buffer
    // keeps its previous counts.
    if (maxQuantity < 0)
    {
        stream.Fail("Stream::Load: %s '%s' has maximum quantity %d", GetType().GetName(), GetName().GetText(),
            maxQuantity);
        return;
    }
    mMaxQuantity = maxQuantity;
    // Set after the maximum, so the active count is clamped to the value just read.
    SetActiveQuantity(activeQuantity);
}

void VertexBuffer::Link(Stream& stream, LinkRecord& record)
{
    Object::Link(stream, record);
    mDeclaration = DynamicCast<VertexDeclaration>(stream.FindLinkedObject(record.GetNextLinkId()));
}

const String* VertexBuffer::GetRegistrationName(Object* parent, const String* externalName) const
{
    // A shared buffer with a parent registers under the parent's name; otherwise the given name,
    // which may be null, passes through.
    return mShared && parent ? &parent->GetName() : externalName;
}

bool VertexBuffer::Register(Stream& stream, Object* parent, const String* externalName)
{
    const String* name = GetRegistrationName(parent, externalName);
    const bool registered = Object::Register(stream, parent, name);
    // The declaration is passed on when this buffer was newly registered or a name is in force, so
    // a shared declaration still registers under that name.
    if ((registered || name) && mDeclaration)
    {
        stream.Register(mDeclaration, this, name);
    }
    return registered;
}

void VertexBuffer::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.WriteObjectPointer(mDeclaration);
    stream.Write4(static_cast<std::int32_t>(mMaxQuantity));
    stream.Write4(static_cast<std::int32_t>(mActiveQuantity));
    stream.WriteBool(mShared);
}

int VertexBuffer::GetDiskSize(const StreamVersion& version) const
{
    // 13 bytes: the declaration pointer's 4, the two 4-byte counts and the 1-byte flag, as Save
    // writes them.
    return Object::GetDiskSize(version) + 13;
}

}
