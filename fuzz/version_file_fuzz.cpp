// Reads each input as a version file, line by line, against an installation that
// holds one file. Besides memory errors it traps a reading that does not end
// within its lines and an accepted file name that leaves the installation.
#include "updater/package/VersionFile.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void CheckNames(const std::vector<Updater::PaketInfo>& packets)
{
    for (const Updater::PaketInfo& packet : packets)
    {
        for (int i = 0; i < packet.GetFiles().GetQuantity(); ++i)
        {
            if (!StaysInside(packet.GetFiles()[i].GetText()))
            {
                std::abort();
            }
        }
    }
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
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

    const std::string text(reinterpret_cast<const char*>(data), size);
    Updater::VersionFile file(text.c_str(), sInstallation);
    int calls = 0;
    while (!file.Parse())
    {
        if (++calls > file.GetLineCount())
        {
            std::abort();
        }
    }
    if (!file.HasError())
    {
        CheckNames(file.GetDifferingPackets());
        CheckNames(file.GetMatchingPackets());
    }
    return 0;
}
