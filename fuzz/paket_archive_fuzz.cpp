// Reads each input twice: as a payload's entry table, and as a descrambled packet
// archive installed into a folder of its own. Besides memory errors it traps an
// entry outside the payload and a file written outside the installation.
//
// Inputs are archives: the payload's length and a bzip2 stream of it, which the
// mutator mostly changes inside the stream (CompressedInputMutator.h), so that the
// entry table and the installing behind it are reached. The updater's log goes to
// "updater.log" in the current folder; each input's lines are removed after it,
// unless the file was there before the run.
#include "updater/package/PaketArchive.h"

#include "CompressedInputMutator.h"
#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <bzlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The most a mutation unpacks.
constexpr unsigned int MUTATED_PAYLOAD = 1u << 20;

bool gsRemoveLog = false;

bool Unpack(const std::uint8_t* data, std::size_t size, std::string& payload)
{
    if (size < 4)
    {
        return false;
    }
    payload.resize(MUTATED_PAYLOAD);
    unsigned int length = MUTATED_PAYLOAD;
    if (BZ2_bzBuffToBuffDecompress(payload.data(), &length,
            const_cast<char*>(reinterpret_cast<const char*>(data + 4)), static_cast<unsigned int>(size - 4), 0,
            0) != BZ_OK)
    {
        return false;
    }
    payload.resize(length);
    return true;
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    std::error_code ignored;
    gsRemoveLog = !std::filesystem::exists("updater.log", ignored);
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
    unsigned int seed)
{
    return MutateCompressedInput(data, size, maxSize, seed, "", Unpack);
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
    if (gsRemoveLog)
    {
        std::error_code ignored;
        std::filesystem::remove("updater.log", ignored);
    }
    return 0;
}
