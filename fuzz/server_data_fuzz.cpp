// Unpacks each input as the update server's data after the RSA step (a compressed
// buffer) and reads what comes out as a version file. Besides memory errors it
// traps an unpacked text of another length than the buffer announced.
#include "updater/codec/ServerData.h"
#include "updater/package/VersionFile.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Wm3::Array<char> buffer;
    buffer.Assign(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::string text;
    if (!Updater::UnpackCompressedBuffer(buffer, text))
    {
        return 0;
    }
    const std::uint32_t announced = std::uint32_t(data[1]) | (std::uint32_t(data[2]) << 8) |
        (std::uint32_t(data[3]) << 16) | (std::uint32_t(data[4]) << 24);
    if (text.size() != announced || announced > Updater::MaxServerTextSize)
    {
        std::abort();
    }
    Updater::VersionFile file(text.c_str(), Wm3::String(FuzzDirectory().c_str()));
    while (!file.Parse())
    {
    }
    return 0;
}
