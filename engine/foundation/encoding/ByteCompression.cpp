/*
 * Builds the compressed block in a work buffer sized above bzip2's worst case. The block is a
 * five-byte header ('1' and the length in little-endian order), followed by the bzip2 stream
 * written just after it. Only the bytes used are copied into the returned array, and both entry
 * points go through Compress.
 */
#include "foundation/encoding/ByteCompression.h"

#include <bzlib.h>

#include <cstdint>
#include <vector>

namespace Wm3
{

namespace
{

constexpr int kHeaderSize = 5;

Array<char> Compress(const char* bytes, int length)
{
    // A negative length compresses as no bytes.
    if (length < 0)
    {
        length = 0;
    }
    // bzip2 refuses a null source even for no bytes.
    static const char kNoBytes = 0;
    if (!bytes)
    {
        bytes = &kNoBytes;
    }

    // 805 + trunc(n * 1.2f) bytes: more than bzip2's worst case.
    std::uint64_t workSize = 805 + static_cast<std::uint64_t>(length * static_cast<double>(1.2f));
    std::vector<char> work(workSize);
    auto size = static_cast<std::uint32_t>(length);
    work[0] = '1';
    for (int i = 0; i < 4; ++i)
    {
        // Byte i holds bits 8i to 8i+7, so a length of 258 is stored as 02 01 00 00.
        work[1 + i] = static_cast<char>(size >> (8 * i));
    }
    // bzip2 reads this as the room left after the header and writes back the size of the stream.
    auto streamSize = static_cast<unsigned int>(workSize - kHeaderSize);
    int result = BZ2_bzBuffToBuffCompress(work.data() + kHeaderSize, &streamSize, const_cast<char*>(bytes),
                                          static_cast<unsigned int>(length), 9, 0, 30);
    std::uint64_t blockSize = kHeaderSize + static_cast<std::uint64_t>(streamSize);
    // Arrays count in int, so a block longer than 0x7FFFFFFF bytes is treated as a failure.
    if (result != BZ_OK || blockSize > 0x7FFFFFFF)
    {
        return Array<char>();
    }
    Array<char> block;
    block.Assign(work.data(), static_cast<int>(blockSize));
    return block;
}

}

Array<char> CompressBytes(const Array<char>& bytes)
{
    return Compress(bytes.GetArray(), bytes.GetQuantity());
}

Array<char> CompressString(const String& text)
{
    return Compress(text.GetText(), text.GetLength());
}

}
