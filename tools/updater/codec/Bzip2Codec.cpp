#include "updater/codec/Bzip2Codec.h"

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <climits>
#include <new>
#include <system_error>
#include <thread>

namespace Updater
{

namespace
{

// Output grows in steps of this much at most, so a false announcement costs little.
constexpr std::size_t GrowthStep = 1 << 20;

// A stream is a 4-byte header ("BZh" and the block size's digit), then blocks,
// each beginning with a 48-bit magic and its 32-bit CRC, then a 48-bit end magic
// and the 32-bit CRC of the whole stream. Blocks and magics are packed bit after
// bit, not on byte boundaries, and every block decodes on its own.
constexpr std::uint64_t BlockMagic = 0x314159265359;
constexpr std::uint64_t EndMagic = 0x177245385090;
// Below this much input the blocks are few and one thread decompresses them.
constexpr std::size_t ParallelInputSize = 1 << 20;

// Decompresses the stream at the input into at most capacity bytes; answers
// bzip2's last code (BZ_STREAM_END once the stream has ended) with the bytes made.
int DecompressStream(const char* input, std::size_t inputSize, std::size_t capacity, Wm3::ByteBuffer& output,
    std::size_t& produced)
{
    bz_stream stream{};
    int result = BZ2_bzDecompressInit(&stream, 0, 0);
    if (result != BZ_OK)
    {
        return result;
    }
    std::size_t consumed = 0;
    produced = 0;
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
    return result;
}

// count (1 to 57) bits of the big-endian bit string from the bit position on;
// bits past its end read as 0.
std::uint64_t BitsAt(const unsigned char* bytes, std::size_t size, std::uint64_t bit, int count)
{
    std::uint64_t window = 0;
    const std::size_t first = static_cast<std::size_t>(bit >> 3);
    for (std::size_t i = first; i < first + 8; ++i)
    {
        window = (window << 8) | (i < size ? bytes[i] : 0);
    }
    return (window << (bit & 7)) >> (64 - count);
}

// Bits appended to bytes, the first bit the highest.
class BitWriter
{
public:
    explicit BitWriter(std::vector<char>& bytes) : mBytes(bytes) {}

    void Put(std::uint64_t value, int count)
    {
        mBuffer = (mBuffer << count) | value;
        mCount += count;
        while (mCount >= 8)
        {
            mCount -= 8;
            mBytes.push_back(static_cast<char>(mBuffer >> mCount));
        }
    }
    // The last byte, filled with zero bits.
    void Flush()
    {
        if (mCount > 0)
        {
            mBytes.push_back(static_cast<char>(mBuffer << (8 - mCount)));
            mCount = 0;
        }
    }

private:
    std::vector<char>& mBytes;
    std::uint64_t mBuffer = 0;
    int mCount = 0;
};

// The bit positions of the blocks' magics, and of the end magic after them; false
// when no block or no end is found. A magic's pattern may also occur inside a
// block: a block cut there does not decode, and the caller then decompresses the
// stream in one piece.
bool FindBlocks(const unsigned char* bytes, std::size_t size, std::vector<std::uint64_t>& blocks, std::uint64_t& end)
{
    // Whatever the bit within its first byte a magic begins at, its next two bytes
    // are wholly the magic's: only where they stand can a magic begin.
    std::bitset<65536> pairs;
    for (const std::uint64_t magic : {BlockMagic, EndMagic})
    {
        for (int shift = 0; shift < 8; ++shift)
        {
            pairs.set(static_cast<std::size_t>(((magic << (16 - shift)) >> 40) & 0xFFFF));
        }
    }
    for (std::size_t next = 5; next + 1 < size; ++next)
    {
        if (!pairs.test((std::size_t(bytes[next]) << 8) | bytes[next + 1]))
        {
            continue;
        }
        for (int shift = 0; shift < 8; ++shift)
        {
            const std::uint64_t bit = 8 * std::uint64_t(next - 1) + static_cast<std::uint64_t>(shift);
            const std::uint64_t bits = BitsAt(bytes, size, bit, 48);
            if (bits == BlockMagic)
            {
                blocks.push_back(bit);
            }
            else if (bits == EndMagic && !blocks.empty())
            {
                end = bit;
                return true;
            }
        }
    }
    return false;
}

// The block between the two bit positions as a stream of its own.
std::vector<char> BlockStream(const unsigned char* bytes, std::size_t size, std::uint64_t start, std::uint64_t end)
{
    std::vector<char> stream(bytes, bytes + 4);
    stream.reserve(static_cast<std::size_t>((end - start) / 8 + 16));
    BitWriter writer(stream);
    for (std::uint64_t bit = start; bit < end;)
    {
        const int count = static_cast<int>(std::min<std::uint64_t>(32, end - bit));
        writer.Put(BitsAt(bytes, size, bit, count), count);
        bit += static_cast<std::uint64_t>(count);
    }
    // A stream of one block: its CRC is the block's.
    writer.Put(EndMagic, 48);
    writer.Put(BitsAt(bytes, size, start + 48, 32), 32);
    writer.Flush();
    return stream;
}

}

// In batches of one block a thread, each batch appended in order.
bool Bzip2Codec::DecompressBlocks(const char* input, std::size_t inputSize, std::uint32_t size,
    Wm3::ByteBuffer& output)
{
    output.clear();
    const std::size_t threads = std::min<std::size_t>(std::thread::hardware_concurrency(), 8);
    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    std::vector<std::uint64_t> blocks;
    std::uint64_t end = 0;
    // The first block follows the header: anything else between them is left to
    // the one thread to refuse.
    if (inputSize < ParallelInputSize || threads < 2 || !FindBlocks(bytes, inputSize, blocks, end) ||
        blocks.front() != 32)
    {
        return false;
    }
    std::uint32_t combined = 0;
    for (const std::uint64_t block : blocks)
    {
        combined = ((combined << 1) | (combined >> 31)) ^ static_cast<std::uint32_t>(BitsAt(bytes, inputSize, block + 48, 32));
    }
    if (combined != BitsAt(bytes, inputSize, end + 48, 32))
    {
        return false;
    }
    blocks.push_back(end);
    // The room the stream announces, as address space: pages are used as bytes come.
    output.reserve(size);
    std::vector<Wm3::ByteBuffer> parts(threads);
    for (std::size_t first = 0; first + 1 < blocks.size(); first += threads)
    {
        const std::size_t count = std::min(threads, blocks.size() - 1 - first);
        const std::size_t room = size - output.size();
        std::atomic<bool> failed{false};
        std::atomic<bool> outOfMemory{false};
        auto decompress = [&](std::size_t part)
        {
            try
            {
                const std::vector<char> stream =
                    BlockStream(bytes, inputSize, blocks[first + part], blocks[first + part + 1]);
                std::size_t produced = 0;
                parts[part].clear();
                if (DecompressStream(stream.data(), stream.size(), room + 1, parts[part], produced) != BZ_STREAM_END ||
                    produced > room)
                {
                    failed = true;
                }
                parts[part].resize(produced);
            }
            catch (const std::bad_alloc&)
            {
                outOfMemory = true;
            }
        };
        // Where no more threads can start, the caller decompresses the rest.
        std::vector<std::thread> workers;
        std::size_t started = 1;
        try
        {
            for (; started < count; ++started)
            {
                workers.emplace_back(decompress, started);
            }
        }
        catch (const std::system_error&)
        {
        }
        for (std::size_t part = started; part < count; ++part)
        {
            decompress(part);
        }
        decompress(0);
        for (std::thread& worker : workers)
        {
            worker.join();
        }
        if (outOfMemory)
        {
            throw std::bad_alloc();
        }
        for (std::size_t part = 0; part < count && !failed; ++part)
        {
            failed = parts[part].size() > size - output.size();
            if (!failed)
            {
                output.insert(output.end(), parts[part].begin(), parts[part].end());
            }
        }
        if (failed)
        {
            output.clear();
            return false;
        }
    }
    if (output.size() != size)
    {
        output.clear();
        return false;
    }
    return true;
}

int Bzip2Codec::DecompressExactly(const char* input, std::size_t inputSize, std::uint32_t size, std::uint32_t limit,
    Wm3::ByteBuffer& output)
{
    output.clear();
    if (size > limit)
    {
        return OutputFull;
    }
    if (DecompressBlocks(input, inputSize, size, output))
    {
        return 0;
    }
    // One byte beyond the announced size shows a stream that holds more.
    std::size_t produced = 0;
    int result = DecompressStream(input, inputSize, std::size_t(size) + 1, output, produced);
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
