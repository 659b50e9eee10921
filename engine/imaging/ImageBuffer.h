#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Wm3
{

// The bytes of an image, or of a file made from one. A new buffer is not
// initialised: whoever fills it writes every byte, so a large image costs no
// clearing pass and its pages are first touched by the threads that fill them. A
// buffer can take over a block of the C heap, such as the pixels the image
// library decoded, so that a large image is never held twice. Large buffers sit
// on huge pages where the system offers them.
class ImageBuffer
{
public:
    ImageBuffer() = default;
    explicit ImageBuffer(std::size_t size);
    explicit ImageBuffer(const std::vector<std::uint8_t>& bytes);
    ImageBuffer(const ImageBuffer& other);
    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(const ImageBuffer& other);
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;
    ~ImageBuffer();

    // Takes over a block that std::free releases, holding its first size bytes.
    static ImageBuffer Adopt(void* block, std::size_t size);
    // Touches every page of a large block (8 MiB and more) on the worker pool,
    // so that the system clears its fresh pages on all threads rather than on
    // the one thread that then fills it, such as a decoder's.
    static void TouchPages(void* block, std::size_t size);

    std::uint8_t* data() { return mBytes; }
    const std::uint8_t* data() const { return mBytes; }
    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    std::uint8_t& operator[](std::size_t index) { return mBytes[index]; }
    std::uint8_t operator[](std::size_t index) const { return mBytes[index]; }
    std::uint8_t* begin() { return mBytes; }
    std::uint8_t* end() { return mBytes + mSize; }
    const std::uint8_t* begin() const { return mBytes; }
    const std::uint8_t* end() const { return mBytes + mSize; }

    void Fill(std::uint8_t value);

    bool operator==(const ImageBuffer& other) const;
    bool operator==(const std::vector<std::uint8_t>& bytes) const;

private:
    std::uint8_t* mBytes = nullptr;
    std::size_t mSize = 0;
};

}
