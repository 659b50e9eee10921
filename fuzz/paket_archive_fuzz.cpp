// Reads each input twice: as a payload's entry table, and as a descrambled packet
// archive installed into a folder of its own. Besides memory errors it traps an
// entry outside the payload and a file written outside the installation.
//
// Inputs are archives: the payload's length and a bzip2 stream of it. Random edits
// of the stream would rarely decompress, and the entry table and the installing
// behind it would go untried, so the mutator mostly changes the payload and
// compresses it again (100 kB blocks, which cost little to set up), writing its
// true length. One mutation in eight changes the archive's own bytes, for the
// decompression's sake. The updater's log goes to "updater.log" in the current
// folder; each input's lines are removed after it, unless the file was there
// before the run.
#include "updater/package/PaketArchive.h"

#include "InputLength.h"
#include "UpdaterFuzzHelpers.h"

#include <bzlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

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
    std::string payload;
    if (seed % 8 == 0 || !Unpack(data, size, payload))
    {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::size_t length = payload.size();
    payload.resize(length + 64 + length / 2);
    payload.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(payload.data()), length, payload.size()));
    std::vector<char> packed(4 + payload.size() + payload.size() / 100 + 600);
    unsigned int room = static_cast<unsigned int>(packed.size() - 4);
    if (BZ2_bzBuffToBuffCompress(packed.data() + 4, &room, payload.data(), static_cast<unsigned int>(payload.size()),
            1, 0, 0) != BZ_OK ||
        4 + room > maxSize)
    {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const auto announced = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
    {
        packed[static_cast<std::size_t>(i)] = static_cast<char>(announced >> (8 * i));
    }
    std::memcpy(data, packed.data(), 4 + room);
    return 4 + room;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& directory = FuzzDirectory();
    const char* bytes = reinterpret_cast<const char*>(data);

    std::vector<Updater::PaketArchiveEntry> entries;
    if (Updater::ReadPaketTable(bytes, static_cast<std::uint32_t>(size), entries))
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
