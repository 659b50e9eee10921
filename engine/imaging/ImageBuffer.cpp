/*
 * Gives an owning byte buffer whose memory comes from the platform allocator and is released with
 * std::free, so owned and adopted blocks are freed the same way. Copies allocate and copy, and
 * moves hand the pointer over. An empty buffer may hold a null pointer, which the helpers guard
 * against.
 */
#include "imaging/ImageBuffer.h"

#include "foundation/threads/WorkerPool.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Wm3
{

namespace
{

std::uint8_t* AllocateBytes(std::size_t size)
{
    void* block = Platform::AllocateBlock(size);
    if (!block)
    {
        // A null block becomes an exception, so a buffer made with a size always holds a block.
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(block);
}

void CopyBytes(std::uint8_t* target, const std::uint8_t* source, std::size_t size)
{
    // memcpy needs valid pointers even for zero bytes, and an empty vector's data() may be null.
    if (size > 0)
    {
        std::memcpy(target, source, size);
    }
}

bool SameBytes(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize)
{
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, aSize) == 0);
}

}

ImageBuffer::ImageBuffer(std::size_t size)
    : mBytes(AllocateBytes(size)), mSize(size)
{
}

ImageBuffer::ImageBuffer(const std::vector<std::uint8_t>& bytes)
    : ImageBuffer(bytes.size())
{
    CopyBytes(mBytes, bytes.data(), mSize);
}

ImageBuffer::ImageBuffer(const ImageBuffer& other)
    : ImageBuffer(other.mSize)
{
    CopyBytes(mBytes, other.mBytes, mSize);
}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : mBytes(std::exchange(other.mBytes, nullptr)), mSize(std::exchange(other.mSize, 0))
{
}

ImageBuffer& ImageBuffer::operator=(const ImageBuffer& other)
{
    if (this != &other)
    {
        *this = ImageBuffer(other);
    }
    return *this;
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept
{
    // Swapping leaves this buffer's old bytes in other, and its destructor frees them.
    std::swap(mBytes, other.mBytes);
    std::swap(mSize, other.mSize);
    return *this;
}

ImageBuffer::~ImageBuffer()
{
    std::free(mBytes);
}

ImageBuffer ImageBuffer::Adopt(void* block, std::size_t size)
{
    ImageBuffer buffer;
    buffer.mBytes = static_cast<std::uint8_t*>(block);
    buffer.mSize = size;
    return buffer;
}

void ImageBuffer::TouchPages(void* block, std::size_t size)
{
    constexpr std::size_t LargeBlockSize = std::size_t(8) << 20;
    constexpr std::size_t PieceSize = std::size_t(4) << 20;
    constexpr std::size_t PageSize = 4096;
    if (size < LargeBlockSize)
    {
        return;
    }
    // Runs one piece per 4 MiB, rounded up: a 20 MiB block runs 5 pieces, and the last covers
    // bytes 16 to 20 MiB.
    WorkerPool::Get().Run(int((size + PieceSize - 1) / PieceSize), [block, size](int piece)
    {
        volatile std::uint8_t* bytes = static_cast<std::uint8_t*>(block);
        const std::size_t end = std::min(size, (std::size_t(piece) + 1) * PieceSize);
        for (std::size_t offset = std::size_t(piece) * PieceSize; offset < end; offset += PageSize)
        {
            // The write goes through a volatile pointer so it is not removed. It overwrites each
            // page's first byte, so this must run before the block is filled.
            bytes[offset] = 0;
        }
    });
}

void ImageBuffer::Fill(std::uint8_t value)
{
    if (mSize > 0)
    {
        std::memset(mBytes, value, mSize);
    }
}

bool ImageBuffer::operator==(const ImageBuffer& other) const
{
    return SameBytes(mBytes, mSize, other.mBytes, other.mSize);
}

bool ImageBuffer::operator==(const std::vector<std::uint8_t>& bytes) const
{
    return SameBytes(mBytes, mSize, bytes.data(), bytes.size());
}

}
