#pragma once

#include <bzlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// The mutator of targets whose inputs are a marker, the unpacked length (uint32,
// little-endian) and a bzip2 stream: random edits of the stream would rarely
// decompress, and what reads the unpacked bytes would go untried. So it mostly
// unpacks the input (unpack answers false for one it cannot), mutates what comes
// out and packs it again (100 kB blocks, which any reader takes and which cost
// little to set up) behind the marker and the true length. One mutation in eight,
// and any input that does not unpack, changes the input's own bytes, for the
// unpacking's sake.
inline std::size_t MutateCompressedInput(std::uint8_t* data, std::size_t size, std::size_t maxSize,
    unsigned int seed, const std::string& marker, bool (*unpack)(const std::uint8_t*, std::size_t, std::string&))
{
    std::string payload;
    if (seed % 8 == 0 || !unpack(data, size, payload))
    {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::size_t length = payload.size();
    payload.resize(length + 64 + length / 2);
    payload.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(payload.data()), length, payload.size()));
    const std::size_t head = marker.size() + 4;
    std::string packed(head + payload.size() + payload.size() / 100 + 600, '\0');
    unsigned int room = static_cast<unsigned int>(packed.size() - head);
    if (BZ2_bzBuffToBuffCompress(packed.data() + head, &room, payload.data(), static_cast<unsigned int>(payload.size()),
            1, 0, 0) != BZ_OK ||
        head + room > maxSize)
    {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    packed.replace(0, marker.size(), marker);
    const auto announced = static_cast<std::uint32_t>(payload.size());
    for (std::size_t i = 0; i < 4; ++i)
    {
        packed[marker.size() + i] = static_cast<char>(announced >> (8 * i));
    }
    std::memcpy(data, packed.data(), head + room);
    return head + room;
}
