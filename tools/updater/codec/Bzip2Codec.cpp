#include "updater/codec/Bzip2Codec.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

namespace Updater
{

namespace
{

// Output grows in steps of this much at most, so a false announcement costs little.
constexpr std::size_t GrowthStep = 1 << 20;

}

int Bzip2Codec::DecompressExactly(const char* input, std::size_t inputSize, std::uint32_t size, std::uint32_t limit,
    Wm3::ByteBuffer& output)
{
    output.clear();
    if (size > limit)
    {
        return OutputFull;
    }
    bz_stream stream{};
    int result = BZ2_bzDecompressInit(&stream, 0, 0);
    if (result != BZ_OK)
    {
        return result;
    }
    stream.next_in = const_cast<char*>(input);
    std::size_t consumed = 0;
    // One byte beyond the announced size shows a stream that holds more.
    const std::size_t capacity = std::size_t(size) + 1;
    std::size_t produced = 0;
    do
    {
        if (produced == output.size())
        {
            output.resize(std::min(capacity, output.size() + GrowthStep));
        }
        const unsigned int feed = static_cast<unsigned int>(std::min<std::size_t>(inputSize - consumed, UINT_MAX));
        stream.next_in = const_cast<char*>(input + consumed);
        stream.avail_in = feed;
        stream.next_out = output.data() + produced;
        stream.avail_out = static_cast<unsigned int>(output.size() - produced);
        const unsigned int roomBefore = stream.avail_out;
        result = BZ2_bzDecompress(&stream);
        consumed += feed - stream.avail_in;
        produced += roomBefore - stream.avail_out;
        if (result == BZ_OK && stream.avail_in == 0 && consumed == inputSize && produced < output.size())
        {
            result = BZ_UNEXPECTED_EOF;
        }
    }
    while (result == BZ_OK && produced < capacity);
    BZ2_bzDecompressEnd(&stream);
    if (produced > size)
    {
        result = OutputFull;
    }
    else if (result == BZ_STREAM_END && produced < size)
    {
        result = UnexpectedEnd;
    }
    else if (result == BZ_STREAM_END)
    {
        result = 0;
    }
    output.resize(result == 0 ? produced : 0);
    return result;
}

int Bzip2Codec::Compress(const char* input, std::size_t size, std::vector<char>& output)
{
    if (size > UINT_MAX / 2)
    {
        return BZ_PARAM_ERROR;
    }
    const std::size_t start = output.size();
    unsigned int room = static_cast<unsigned int>(size + size / 100 + 600);
    output.resize(start + room);
    const int result = BZ2_bzBuffToBuffCompress(output.data() + start, &room, const_cast<char*>(input),
        static_cast<unsigned int>(size), 9, 0, 30);
    output.resize(result == BZ_OK ? start + room : start);
    return result == BZ_OK ? 0 : result;
}

}
