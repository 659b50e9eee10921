/*
 * Holds one byte vector per declaration element and finds streams through a SemanticElementTable,
 * which is rebuilt whenever the streams or the declaration change. The constructor sizes each
 * stream from the declaration. Load reads raw streams before the declaration is linked, so their
 * sizes are checked only in Link, which clears every stream on any mismatch and then rebuilds the
 * table. Locks and releases do nothing beyond the lookup, and GetStreamPointer returns addresses
 * straight into the vectors.
 */
#include "scene/vertexdata/MemoryVertexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/Stream.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(MemoryVertexBuffer, VertexBuffer, "Wm3.MemoryVertexBuffer");
WM3_IMPLEMENT_FACTORY(MemoryVertexBuffer);

MemoryVertexBuffer::MemoryVertexBuffer()
{
    BuildTable();
}

MemoryVertexBuffer::MemoryVertexBuffer(VertexDeclaration* declaration, int quantity)
    : VertexBuffer(declaration, quantity)
{
    const int elements = mDeclaration ? mDeclaration->GetElementQuantity() : 0;
    for (int k = 0; k < elements; ++k)
    {
        const int size = VertexDeclaration::GetTypeSize(mDeclaration->GetElementType(k));
        // Example: a 12-byte element type and mMaxQuantity 100 give a 1200-byte stream, which the
        // vector's constructor zero-fills.
        mStreams.emplace_back(static_cast<std::size_t>(size) * static_cast<std::size_t>(mMaxQuantity));
    }
    BuildTable();
}

MemoryVertexBuffer::~MemoryVertexBuffer() = default;

void MemoryVertexBuffer::BuildTable()
{
    // Capping at the stream count keeps every element in the table a valid index into mStreams, so
    // FindStream never names a stream that was not built or loaded.
    const int elements = mDeclaration ? std::min(mDeclaration->GetElementQuantity(), GetStreamQuantity()) : 0;
    mElements.Build(mDeclaration, elements);
}

int MemoryVertexBuffer::FindStream(int semantic, int index) const
{
    return mElements.Find(semantic, index);
}

bool MemoryVertexBuffer::LockRange(int semantic, int index, int, int)
{
    return FindStream(semantic, index) >= 0;
}

bool MemoryVertexBuffer::Lock(int semantic, int index)
{
    return FindStream(semantic, index) >= 0;
}

bool MemoryVertexBuffer::ReleaseLock(int semantic, int index)
{
    return FindStream(semantic, index) >= 0;
}

unsigned char* MemoryVertexBuffer::GetStreamPointer(int semantic, int index, int start)
{
    const int element = FindStream(semantic, index);
    if (element < 0)
    {
        return nullptr;
    }
    const int stride = VertexDeclaration::GetTypeSize(mDeclaration->GetElementType(element));
    // start counts vertices and must stay below the maximum quantity: stride 12 and start 5 point
    // 60 bytes into the stream.
    return mStreams[element].data() + static_cast<std::ptrdiff_t>(start) * stride;
}

int MemoryVertexBuffer::GetStreamStride(int semantic, int index)
{
    const int element = FindStream(semantic, index);
    return element < 0 ? 0 : VertexDeclaration::GetTypeSize(mDeclaration->GetElementType(element));
}

int MemoryVertexBuffer::GetElementStride(int)
{
    // Returns 0 for every element, whatever its type.
    return 0;
}

bool MemoryVertexBuffer::EnableOcclusionQuery(bool enabled)
{
    mOcclusionQueryEnabled = enabled;
    return false;
}

bool MemoryVertexBuffer::OcclusionQueryResult(bool, int& samples)
{
    samples = 0;
    return false;
}

int MemoryVertexBuffer::GetMemorySize() const
{
    return VertexBuffer::GetMemorySize() + 2072;
}

void MemoryVertexBuffer::Load(Stream& stream, LinkRecord& record)
{
    VertexBuffer::Load(stream, record);
    mStreams.clear();
    // Rebuilding right after the clear drops any entries that named the old streams, so until Link
    // runs the buffer finds no stream.
    BuildTable();
    int quantity = 0;
    // ReserveAllocation is consulted before the vector of streams and before each stream's bytes.
    // When it refuses, Load stops with the streams read so far, and Link then judges them against
    // the declaration.
    if (!stream.ReadCount(quantity, 4)
        || !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(std::vector<unsigned char>))))
    {
        return;
    }
    mStreams.reserve(static_cast<std::size_t>(quantity));
    for (int k = 0; k < quantity; ++k)
    {
        std::int32_t bytes = 0;
        stream.Read4(bytes);
        // A negative length reads as an empty stream. A length past the remaining data fails the
        // stream, and this message is written only if the stream had not already failed.
        bytes = std::max(bytes, 0);
        if (!stream.HasFailed() && bytes > stream.GetRemaining())
        {
            stream.Fail("Stream::Load: %s '%s' has a stream of %d bytes past the data", GetType().GetName(),
                GetName().GetText(), bytes);
        }
        if (!stream.ReserveAllocation(bytes, 1))
        {
            return;
        }
        std::vector<unsigned char>& data = mStreams.emplace_back(static_cast<std::size_t>(bytes));
        stream.ReadCharArray(static_cast<int>(data.size()), reinterpret_cast<char*>(data.data()));
    }
}

void MemoryVertexBuffer::Link(Stream& stream, LinkRecord& record)
{
    VertexBuffer::Link(stream, record);
    const int elements = mDeclaration ? mDeclaration->GetElementQuantity() : 0;
    // When the counts differ, fits starts false and mStreams is never indexed; otherwise the loop
    // stops at the first stream of the wrong size.
    bool fits = elements == GetStreamQuantity();
    for (int k = 0; fits && k < elements; ++k)
    {
        const std::size_t bytes = static_cast<std::size_t>(VertexDeclaration::GetTypeSize(mDeclaration->GetElementType(k)))
            * static_cast<std::size_t>(mMaxQuantity);
        fits = mStreams[k].size() == bytes;
    }
    if (!fits)
    {
        LogError("MemoryVertexBuffer::Link: streams of '%s' do not fit its declaration", GetName().GetText());
        mStreams.clear();
    }
    // Rebuilt after the check, so the table follows the newly linked declaration, or is empty when
    // the streams were cleared.
    BuildTable();
}

void MemoryVertexBuffer::Save(Stream& stream) const
{
    VertexBuffer::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mStreams.size()));
    for (const std::vector<unsigned char>& data : mStreams)
    {
        stream.Write4(static_cast<std::int32_t>(data.size()));
        stream.WriteCharArray(static_cast<int>(data.size()), reinterpret_cast<const char*>(data.data()));
    }
}

int MemoryVertexBuffer::GetDiskSize(const StreamVersion& version) const
{
    int size = VertexBuffer::GetDiskSize(version) + 4;
    for (const std::vector<unsigned char>& data : mStreams)
    {
        size += 4 + static_cast<int>(data.size());
    }
    return size;
}

}
