// Unpacks each input as the update server's data after the RSA step (a compressed
// buffer) and reads what comes out as a version file against an installation that
// holds one file. Besides memory errors it traps an unpacked text of another length
// than the buffer announced and a reading that does not end within its lines.
//
// Inputs are compressed buffers, so the mutator mostly changes the text inside one
// and compresses it again (100 kB blocks, which any reader takes and which cost
// little to set up): random edits of a bzip2 stream would rarely decompress, and
// the version-file reading behind it would go untried. One mutation in eight
// changes the buffer's own bytes, for the unpacking's sake.
#include "updater/codec/ServerData.h"
#include "updater/package/VersionFile.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace
{

bool Unpack(const std::uint8_t* data, std::size_t size, std::string& text)
{
    Wm3::Array<char> buffer;
    buffer.Assign(reinterpret_cast<const char*>(data), static_cast<int>(size));
    return Updater::UnpackCompressedBuffer(buffer, text);
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
    unsigned int seed)
{
    std::string text;
    if (seed % 8 == 0 || !Unpack(data, size, text))
    {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::size_t length = text.size();
    text.resize(length + 64 + length / 2);
    text.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), length, text.size()));
    // '1', the length as uint32 little-endian, the stream.
    std::string packed(5 + text.size() + text.size() / 100 + 600, '\0');
    unsigned int room = static_cast<unsigned int>(packed.size() - 5);
    if (BZ2_bzBuffToBuffCompress(packed.data() + 5, &room, text.data(), static_cast<unsigned int>(text.size()), 1, 0,
            0) != BZ_OK ||
        5 + room > maxSize)
    {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::uint32_t announced = static_cast<std::uint32_t>(text.size());
    packed[0] = '1';
    for (int i = 0; i < 4; ++i)
    {
        packed[static_cast<std::size_t>(1 + i)] = static_cast<char>(announced >> (8 * i));
    }
    std::memcpy(data, packed.data(), 5 + room);
    return 5 + room;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Wm3::String sInstallation = []
    {
        std::FILE* file = std::fopen((FuzzDirectory() + "/readme.txt").c_str(), "wb");
        std::fputs("installed", file);
        std::fclose(file);
        return Wm3::String(FuzzDirectory().c_str());
    }();

    std::string text;
    if (!Unpack(data, size, text))
    {
        return 0;
    }
    const std::uint32_t announced = std::uint32_t(data[1]) | (std::uint32_t(data[2]) << 8) |
        (std::uint32_t(data[3]) << 16) | (std::uint32_t(data[4]) << 24);
    if (text.size() != announced || announced > Updater::MaxServerTextSize)
    {
        std::abort();
    }
    Updater::VersionFile file(text.c_str(), sInstallation);
    int calls = 0;
    while (!file.Parse())
    {
        if (++calls > file.GetLineCount())
        {
            std::abort();
        }
    }
    return 0;
}
