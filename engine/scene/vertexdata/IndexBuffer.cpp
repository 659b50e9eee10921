/*
 * Implements the part shared by every index buffer: quantity bookkeeping, the byte-level copy
 * between two buffers and the four-field record. CopyFrom locks both buffers over the same range,
 * then copies either one block or index by index, and releases both locks whether or not the copy
 * ran. Load validates the maximum before storing it and clamps the active quantity afterwards, so
 * that order has to stay.
 */
#include "scene/vertexdata/IndexBuffer.h"

#include "foundation/objectfile/Stream.h"

#include <algorithm>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(IndexBuffer, Object, "Wm3.IndexBuffer");
WM3_IMPLEMENT_REGISTRATION(IndexBuffer);

IndexBuffer::IndexBuffer() = default;

IndexBuffer::IndexBuffer(int usage, int quantity)
    : mMaxQuantity(quantity < 0 ? 0 : quantity),
      mActiveQuantity(mMaxQuantity),
      mUsage(usage)
{
}

IndexBuffer::~IndexBuffer() = default;

void IndexBuffer::SetActiveQuantity(int quantity)
{
    // With a maximum of 6, a request of 9 gives 6 and a request of -2 gives 0.
    mActiveQuantity = std::clamp(quantity, 0, mMaxQuantity);
}

bool IndexBuffer::CopyFrom(IndexBuffer* source, bool activeOnly)
{
    // Example: target active 5, source active 8, activeOnly true, so 5 indices are copied; with
    // activeOnly false the smaller maximum is used instead.
    const int quantity = activeOnly ? std::min(GetActiveQuantity(), source->GetActiveQuantity())
                                    : std::min(GetMaxQuantity(), source->GetMaxQuantity());
    const bool locked = LockRange(0, quantity);
    const bool sourceLocked = source->LockRange(0, quantity);
    unsigned char* to = locked ? GetPointer(0) : nullptr;
    const unsigned char* from = sourceLocked ? source->GetPointer(0) : nullptr;
    if (to && from)
    {
        const int size = GetIndexSize();
        const int sourceSize = source->GetIndexSize();
        const int stride = GetStride();
        const int sourceStride = source->GetStride();
        if (size == sourceSize && stride == sourceStride)
        {
            // With matching size and stride the whole range is one run of quantity × size bytes.
            std::memmove(to, from, static_cast<std::size_t>(quantity) * static_cast<std::size_t>(size));
        }
        else
        {
            // Little-endian: the low-order bytes come first.
            const int common = std::min(size, sourceSize);
            for (int i = 0; i < quantity; ++i, to += stride, from += sourceStride)
            {
                std::memmove(to, from, static_cast<std::size_t>(common));
                // A 2-byte source into a 4-byte target copies two bytes and zeroes two; a 4-byte
                // source into a 2-byte target keeps the low two bytes and zeroes nothing.
                std::memset(to + common, 0, static_cast<std::size_t>(size - common));
            }
        }
    }
    if (sourceLocked)
    {
        source->ReleaseLock();
    }
    if (locked)
    {
        ReleaseLock();
    }
    // True only when both pointers were obtained, even though the locks have already been
    // released.
    return to && from;
}

const String* IndexBuffer::GetRegistrationName(Object* parent, const String* externalName) const
{
    return mShared && parent ? &parent->GetName() : externalName;
}

int IndexBuffer::GetMemorySize() const
{
    return Object::GetMemorySize() + 16;
}

void IndexBuffer::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    std::int32_t maxQuantity = 0;
    std::int32_t activeQuantity = 0;
    stream.Read4(maxQuantity);
    stream.Read4(activeQuantity);
    stream.Read4(mUsage);
    stream.ReadBool(mShared);
    // The check comes before any quantity is assigned, so a refused record leaves both quantities
    // at their earlier values.
    if (maxQuantity < 0)
    {
        stream.Fail("Stream::Load: %s '%s' has maximum quantity %d", GetType().GetName(), GetName().GetText(),
            maxQuantity);
        return;
    }
    mMaxQuantity = maxQuantity;
    // Runs after mMaxQuantity is set, so the clamp uses the loaded maximum.
    SetActiveQuantity(activeQuantity);
}

void IndexBuffer::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mMaxQuantity));
    stream.Write4(static_cast<std::int32_t>(mActiveQuantity));
    stream.Write4(static_cast<std::int32_t>(mUsage));
    stream.WriteBool(mShared);
}

int IndexBuffer::GetDiskSize(const StreamVersion& version) const
{
    // 13 is three int32 fields (maximum, active, usage) plus the one-byte shared flag.
    return Object::GetDiskSize(version) + 13;
}

}
