// Reads each input twice: as a payload's entry table, and as a descrambled packet
// archive installed into a folder of its own. Besides memory errors it traps an
// entry outside the payload and a file written outside the installation.
#include "updater/package/PaketArchive.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& directory = FuzzDirectory();
    const char* bytes = reinterpret_cast<const char*>(data);

    std::vector<Updater::PaketArchiveEntry> entries;
    std::string reason;
    if (Updater::ReadPaketTable(bytes, static_cast<std::uint32_t>(size), size, entries, reason))
    {
        for (const Updater::PaketArchiveEntry& entry : entries)
        {
            if (entry.mOffset > entry.mEnd || entry.mEnd > size)
            {
                std::abort();
            }
        }
    }

    std::filesystem::create_directory(directory + "/game");
    Updater::PaketInstall install;
    install.mRoot = Wm3::String((directory + "/game").c_str());
    std::u16string message;
    static_cast<void>(Updater::ReadPaketArchive(bytes, size, message, nullptr, install));
    for (const auto& entry : std::filesystem::directory_iterator(directory))
    {
        const std::string name = entry.path().filename().string();
        if (name != "game")
        {
            std::abort();
        }
    }
    return 0;
}
