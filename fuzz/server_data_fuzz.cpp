// Unpacks each input as the update server's data after the RSA step (a compressed
// buffer) and reads what comes out as a version file against an installation that
// holds one file. Besides memory errors it traps an unpacked text of another length
// than the buffer announced and a reading that does not end within its lines.
//
// Inputs are compressed buffers, which the mutator mostly changes inside the
// stream (CompressedInputMutator.h), so that the version-file reading behind the
// unpacking is reached.
#include "updater/codec/ServerData.h"
#include "updater/package/VersionFile.h"

#include "CompressedInputMutator.h"
#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// '1' marks a compressed buffer.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
    unsigned int seed)
{
    return MutateCompressedInput(data, size, maxSize, seed, "1", Unpack);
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
