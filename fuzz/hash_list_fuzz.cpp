// Reads each input as a previous release's hash list. Besides memory errors it
// traps an accepted name that leaves the source folder and lines numbered out of
// order.
#include "updater/release/OldHashList.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Updater::OldHashLine> lines;
    std::string error;
    const bool read = Updater::ReadOldHashList(text, Wm3::String("fuzz"), lines, error);
    if (read != error.empty())
    {
        std::abort();
    }
    int previous = 0;
    for (const Updater::OldHashLine& line : lines)
    {
        const std::string name = line.mName.GetText();
        if (line.mHash.empty() || !StaysInside(name) || line.mLineNumber <= previous)
        {
            std::abort();
        }
        previous = line.mLineNumber;
    }
    return 0;
}
