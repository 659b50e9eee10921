#pragma once

#include "foundation/core/Array.h"
#include "system/ArchiveEntry.h"
#include "system/FileStream.h"

#include <cstdint>

namespace Wm3
{

// A pack archive read whole into memory, with its directory. Layout, little-endian
// and unaligned:
//
//     0   4        "QPAK"
//     4   int32    header value (kept, not interpreted)
//     8   uint32   CRC-32 of every byte from offset 12 to the end
//     12  1        flag byte (kept, not interpreted)
//     13  int32    entry count n
//     17  263 * n  directory: 255-byte NUL-terminated name, int32 size, int32 offset
//     ...          entry data wherever the directory's offsets place it
//
// An archive that cannot be read, is not an archive, fails its checksum or holds a
// directory that does not fit the file opens without entries (logged once, here);
// every read from it fails. An entry whose bytes do not lie inside the file fails
// alone, with a line at each read.
class ArchiveFileStream : public FileStream
{
public:
    static constexpr int HeaderSize = 17;
    static constexpr int DirectoryEntrySize = 263;
    static constexpr int NameFieldSize = 255;

    ArchiveFileStream(const String& name, FileLocator* locator);

    // Copies the first entry of that name (compared byte for byte) into a new buffer
    // from Allocate, which the caller frees. False, with nothing allocated, when the
    // entry is missing, or with a line when its bytes do not lie inside the file.
    [[nodiscard]] bool ReadEntry(const String& entryName, char*& buffer, int& size);

    const Array<ArchiveEntry>& GetEntries() const { return mEntries; }
    int GetHeaderValue() const { return mHeaderValue; }
    unsigned char GetHeaderFlag() const { return mHeaderFlag; }
    std::uint32_t GetStoredChecksum() const { return mStoredChecksum; }

private:
    // Checks the header and fills the directory, or leaves it empty and logs why the
    // archive is refused.
    void ReadDirectory();

    Array<ArchiveEntry> mEntries{0, 1};
    int mHeaderValue = 1;
    unsigned char mHeaderFlag = 0;
    std::uint32_t mStoredChecksum = 0;
};

}
