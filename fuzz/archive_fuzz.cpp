// Opens each input as a pack archive through a locator, once as it is and once
// with its checksum made right so that the directory is parsed, and reads every
// entry the directory lists. Besides memory errors it traps an entry whose bytes
// differ from the file's bytes at its offset.
#include "FuzzDirectory.h"
#include "InputLength.h"
#include "foundation/encoding/Crc32.h"
#include "foundation/object/SmartPointer.h"
#include "system/ArchiveFileStream.h"
#include "system/FileLocator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const std::string& Directory()
{
    static const std::string sDirectory = FuzzDirectory("archive-fuzz") + "/";
    return sDirectory;
}

void OpenAndReadAll(const std::vector<char>& bytes)
{
    const std::string path = Directory() + "input.pak";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        std::abort();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    Wm3::SmartPointer<Wm3::FileLocator> locator = new Wm3::FileLocator;
    locator->AddSearchPath(Directory().c_str(), false, false);
    Wm3::ArchiveFileStream* archive = locator->GetArchive("input.pak");
    const Wm3::Array<Wm3::ArchiveEntry>& entries = archive->GetEntries();
    for (int i = 0; i < entries.GetQuantity(); ++i)
    {
        char* buffer = nullptr;
        int size = 0;
        if (!archive->ReadEntry(entries[i].mName, buffer, size))
        {
            continue;
        }
        // The first entry of a name is the one read.
        const Wm3::ArchiveEntry* first = &entries[i];
        for (int j = 0; j < i; ++j)
        {
            if (entries[j].mName == entries[i].mName)
            {
                first = &entries[j];
                break;
            }
        }
        if (size != first->mSize || std::memcmp(buffer, bytes.data() + first->mOffset, static_cast<std::size_t>(size)))
        {
            std::abort();
        }
        std::free(buffer);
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
    std::vector<char> bytes(data, data + size);
    OpenAndReadAll(bytes);
    if (bytes.size() >= 12)
    {
        Wm3::Crc32 crc;
        const std::uint32_t checksum = crc.Compute(bytes.data() + 12, static_cast<int>(bytes.size() - 12));
        for (int i = 0; i < 4; ++i)
        {
            bytes[8 + i] = static_cast<char>(checksum >> (8 * i));
        }
        OpenAndReadAll(bytes);
    }
    return 0;
}
