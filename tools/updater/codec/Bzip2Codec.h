#pragma once

#include "updater/foundation/BlockAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Updater
{

// bzip2 buffers of the updater's formats, whose headers announce the size of the
// decompressed data. The announced size comes from outside input, so memory grows
// with the data that actually arrives, never with the announcement alone.
class Bzip2Codec
{
public:
    // bzip2's own result codes that the updater reports.
    static constexpr int OutputFull = -8;
    static constexpr int UnexpectedEnd = -7;

    // Decompresses the one stream at the start of the input into exactly size bytes,
    // refusing a size above limit. Answers 0, or a bzip2 error code: OutputFull when
    // the stream holds more than size bytes (or size is above limit), UnexpectedEnd
    // when it ends early or holds fewer; bytes after the stream's end are ignored.
    // A stream of 1 MiB and more is decompressed block by block on several threads
    // where there are several processors (DecompressBlocks); the bytes and the codes
    // stay those of one thread, which takes over whenever the blocks do not decode
    // as one stream.
    static int DecompressExactly(const char* input, std::size_t inputSize, std::uint32_t size, std::uint32_t limit,
        Wm3::ByteBuffer& output);
    // The stream's blocks, each made a stream of its own, decompressed on several
    // threads into exactly size bytes: true then. False, with no output, for a
    // stream below 1 MiB, on one processor, or when the stream does not split into
    // blocks (the first right after the header, the end after the last) that each
    // decode within the size, agree with the stream's CRC and give the size's bytes.
    static bool DecompressBlocks(const char* input, std::size_t inputSize, std::uint32_t size,
        Wm3::ByteBuffer& output);

    // Compresses with 900 kB blocks and work factor 30 into at most size + size / 100
    // + 600 bytes appended to the output. Answers 0 or a bzip2 error code.
    static int Compress(const char* input, std::size_t size, std::vector<char>& output);
};

}
