/*
 * Keeps the indices in a shared IntArray and stores them by reference. Load records the array's
 * link id, Link resolves it and drops an array too short for the maximum quantity, Register hands
 * the array to the stream after the buffer itself, and Save writes the pointer where Load reads
 * it. Locks and GetPointer depend only on the array being present, so after a rejected link every
 * lock and pointer request fails.
 */
#include "scene/vertexdata/MemoryIndexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(MemoryIndexBuffer, IndexBuffer, "Wm3.MemoryIndexBuffer");
WM3_IMPLEMENT_FACTORY(MemoryIndexBuffer);

MemoryIndexBuffer::MemoryIndexBuffer() = default;

// The IndexBuffer base has already set mMaxQuantity when the array is sized, and the trailing ()
// value-initialises every index to 0.
MemoryIndexBuffer::MemoryIndexBuffer(int usage, int quantity)
    : IndexBuffer(usage, quantity),
      mIndices(new IntArray(mMaxQuantity, new int[mMaxQuantity](), 0))
{
}

MemoryIndexBuffer::~MemoryIndexBuffer() = default;

bool MemoryIndexBuffer::LockRange(int, int)
{
    return mIndices.Get() != nullptr;
}

bool MemoryIndexBuffer::Lock()
{
    return mIndices.Get() != nullptr;
}

// start counts indices, not bytes: the int pointer arithmetic steps 4 bytes per index, so start 3
// gives the array's data plus 12 bytes.
unsigned char* MemoryIndexBuffer::GetPointer(int start)
{
    return mIndices ? reinterpret_cast<unsigned char*>(mIndices->GetData() + start) : nullptr;
}

int MemoryIndexBuffer::GetMemorySize() const
{
    return IndexBuffer::GetMemorySize() + 4;
}

void MemoryIndexBuffer::Load(Stream& stream, LinkRecord& record)
{
    IndexBuffer::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
}

void MemoryIndexBuffer::Link(Stream& stream, LinkRecord& record)
{
    IndexBuffer::Link(stream, record);
    mIndices = DynamicCast<IntArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    if (mIndices && mIndices->GetMaxQuantity() < mMaxQuantity)
    {
        LogError("MemoryIndexBuffer::Link: the indices of '%s' do not fit it", GetName().GetText());
        mIndices = nullptr;
    }
}

bool MemoryIndexBuffer::Register(Stream& stream, Object* parent, const String* externalName)
{
    const String* name = GetRegistrationName(parent, externalName);
    const bool registered = IndexBuffer::Register(stream, parent, name);
    if ((registered || name) && mIndices)
    {
        stream.Register(mIndices, this, name);
    }
    return registered;
}

void MemoryIndexBuffer::Save(Stream& stream) const
{
    IndexBuffer::Save(stream);
    stream.WriteObjectPointer(mIndices);
}

int MemoryIndexBuffer::GetDiskSize(const StreamVersion& version) const
{
    return IndexBuffer::GetDiskSize(version) + 4;
}

}
