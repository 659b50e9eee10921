/*
 * The base constructor reads the whole archive into memory through the locator; the directory is
 * then checked and parsed once, and ReadEntry copies an entry's bytes out with Seek and Read. A
 * refused archive keeps an empty entry list, so every ReadEntry on it misses.
 */
#include "system/ArchiveFileStream.h"

#include "foundation/encoding/Crc32.h"
#include "foundation/logging/LogChannel.h"

#include <cstring>

namespace Wm3
{

namespace
{

std::uint32_t ReadUint32(const char* bytes)
{
    // Bytes go through unsigned char so that one of 0x80 or above is not sign-extended into the
    // higher bits.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    // Least significant byte first: the bytes 01 02 00 00 give 0x0201, that is 513.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8
        | static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int32_t ReadInt32(const char* bytes)
{
    return static_cast<std::int32_t>(ReadUint32(bytes));
}

// Whether size bytes at offset lie inside a file of fileSize bytes, computed so
// that no sum can overflow.
bool LiesInside(std::int64_t offset, std::int64_t size, std::int64_t fileSize)
{
    return offset >= 0 && size >= 0 && offset + size <= fileSize;
}

}

ArchiveFileStream::ArchiveFileStream(const String& name, FileLocator* locator)
    : FileStream(name, locator)
{
    ReadDirectory();
}

void ArchiveFileStream::ReadDirectory()
{
    if (!mData || mSize <= 0)
    {
        return;
    }
    // The magic is tested before the header length, so a short file that is not an archive is
    // logged as such.
    if (mSize < 4 || std::memcmp(mData, "QPAK", 4) != 0)
    {
        LogError("ArchiveFileStream: File is not an archive");
        return;
    }
    if (mSize < HeaderSize)
    {
        LogError("ArchiveFileStream: File is shorter than an archive header");
        return;
    }
    mHeaderValue = ReadInt32(mData + 4);
    mStoredChecksum = ReadUint32(mData + 8);
    Crc32 crc;
    // The checksum covers the flag, the count, the directory and the data: everything after the
    // stored value itself.
    if (crc.Compute(mData + 12, mSize - 12) != mStoredChecksum)
    {
        LogError("ArchiveFileStream: Crc does not match");
        return;
    }
    mHeaderFlag = static_cast<unsigned char>(mData[12]);
    const std::int32_t count = ReadInt32(mData + 13);
    if (count <= 0)
    {
        return;
    }
    // Dividing instead of multiplying keeps count * 263 from overflowing: a 543-byte file allows
    // (543 - 17) / 263 = 2 entries.
    if (count > (mSize - HeaderSize) / DirectoryEntrySize)
    {
        LogError("ArchiveFileStream: Directory does not fit the file");
        return;
    }
    Array<ArchiveEntry> entries(count, 1);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The product is taken in 64 bits; the check above already keeps it inside the file.
        const char* field = mData + HeaderSize + static_cast<std::int64_t>(i) * DirectoryEntrySize;
        // One name without a NUL in its 255 bytes refuses the whole directory, since mEntries is
        // only assigned after every entry has been read.
        const void* end = std::memchr(field, 0, NameFieldSize);
        if (!end)
        {
            LogError("ArchiveFileStream: Entry name is not terminated");
            return;
        }
        ArchiveEntry entry;
        entry.mName = String(static_cast<int>(static_cast<const char*>(end) - field), field);
        entry.mSize = ReadInt32(field + NameFieldSize);
        entry.mOffset = ReadInt32(field + NameFieldSize + 4);
        entries.Append(entry);
    }
    mEntries = std::move(entries);
}

bool ArchiveFileStream::ReadEntry(const String& entryName, char*& buffer, int& size)
{
    // Linear search; with duplicate names the earliest entry in the directory wins.
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        const ArchiveEntry& entry = mEntries[i];
        if (entry.mName != entryName)
        {
            continue;
        }
        // Only this entry is refused; the archive's other entries stay readable.
        if (entry.mOffset < 0 || entry.mOffset >= mSize || !LiesInside(entry.mOffset, entry.mSize, mSize))
        {
            LogError("ArchiveFileStream: Entry '%s' lies outside the file", entryName.GetText());
            return false;
        }
        if (!Seek(static_cast<unsigned int>(entry.mOffset)) || !Read(static_cast<unsigned int>(entry.mSize), buffer))
        {
            return false;
        }
        size = entry.mSize;
        return true;
    }
    return false;
}

}
