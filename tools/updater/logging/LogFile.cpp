/*
 * Opens the UTF-16LE log, rotating it on request. PartReader splits the old file into parts,
 * ReadRuns sorts them into two alternating run buffers and passes each run pushed out to Archive,
 * and WriteKeptRuns writes the two kept runs to a temporary file renamed over the log, returning
 * that stream for further lines. OpenFresh and OpenTooLarge cover the other cases, and every byte
 * goes out through WriteUtf16.
 */
#include "updater/logging/LogFile.h"

#include "foundation/application/System.h"
#include "foundation/time/UtcTime.h"
#include "platform/Random.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace Updater
{

namespace
{

constexpr char16_t ByteOrderMark = 0xFEFF;
constexpr std::size_t MaxPartLength = 1023;

using Run = std::vector<std::u16string>;

// Parts of a UTF-16LE file as the wide line reader hands them out: up to and
// including a line feed, or MaxPartLength units.
class PartReader
{
public:
    explicit PartReader(std::FILE* file) : mFile(file) {}

    bool Next(std::u16string& part)
    {
        part.clear();
        // A part stops at a line feed or at 1023 units, so a 2500-unit line comes out as parts of
        // 1023, 1023 and 454 units.
        while (part.size() < MaxPartLength)
        {
            char16_t unit;
            if (!NextUnit(unit))
            {
                // At end of input a last line without a line feed still counts as a part; only an
                // empty part ends the reading.
                return !part.empty();
            }
            part += unit;
            if (unit == u'\n')
            {
                break;
            }
        }
        return true;
    }

private:
    bool NextUnit(char16_t& unit)
    {
        // With fewer than two bytes left, the leftover byte moves to the buffer's front before the
        // refill, so a unit split across two reads stays whole; a lone trailing byte at end of
        // file is dropped.
        if (mPosition + 2 > mFilled)
        {
            const std::size_t left = mFilled - mPosition;
            for (std::size_t i = 0; i < left; ++i)
            {
                mBuffer[i] = mBuffer[mPosition + i];
            }
            mFilled = left + std::fread(mBuffer + left, 1, sizeof(mBuffer) - left, mFile);
            mPosition = 0;
            if (mFilled < 2)
            {
                return false;
            }
        }
        unit = static_cast<char16_t>(mBuffer[mPosition] | (mBuffer[mPosition + 1] << 8));
        mPosition += 2;
        return true;
    }

    std::FILE* mFile;
    unsigned char mBuffer[65536];
    std::size_t mFilled = 0;
    std::size_t mPosition = 0;
};

std::string ArchiveName()
{
    const Wm3::UtcTime now = Wm3::UtcTime::Now();
    char name[32];
    // The UTC day as year, zero-padded month and day, so every rotation on one day appends to the
    // same archive.
    std::snprintf(name, sizeof(name), "%d%02d%02d.log", now.mYear, now.mMonth, now.mDay);
    return name;
}

std::FILE* OpenFresh(const std::string& fileName)
{
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file)
    {
        WriteUtf16(file, std::u16string_view(&ByteOrderMark, 1));
    }
    return file;
}

std::FILE* OpenTooLarge(const std::string& fileName)
{
    std::FILE* file = std::fopen(fileName.c_str(), "ab");
    if (file)
    {
        WriteUtf16(file, u"======= GAME LOG TOO LARGE =======\n");
        std::fflush(file);
    }
    return file;
}

// Appends the run to the archive, opening it first when needed; false when it
// does not open.
bool Archive(std::FILE*& archive, Run& run)
{
    if (!archive)
    {
        archive = std::fopen(ArchiveName().c_str(), "ab");
        if (!archive)
        {
            return false;
        }
        // A stream at position 0 is taken as a new archive and gets the byte-order mark first.
        if (std::ftell(archive) == 0)
        {
            WriteUtf16(archive, std::u16string_view(&ByteOrderMark, 1));
        }
    }
    for (const std::u16string& line : run)
    {
        WriteUtf16(archive, line);
    }
    run.clear();
    return true;
}

// Sorts the file's parts into the two newest runs, archiving the older ones;
// false when the archive does not open.
bool ReadRuns(std::FILE* file, Run (&runs)[2], int& newest)
{
    std::FILE* archive = nullptr;
    bool wrapped = false;
    PartReader reader(file);
    std::u16string part;
    bool succeeded = true;
    // Worked order: the first "Starting System" line sets newest to 0 and the second to 1; the
    // third wraps to 0, archives run 0 and refills it. The buffers thus hold the latest two runs,
    // and the archive gets the older runs in order.
    while (succeeded && reader.Next(part))
    {
        std::size_t marks = 0;
        while (marks < part.size() && part[marks] == ByteOrderMark)
        {
            ++marks;
        }
        part.erase(0, marks);
        if (part.find(u"Starting System") != std::u16string::npos)
        {
            if (++newest == 2)
            {
                wrapped = true;
                newest = 0;
            }
            if (wrapped)
            {
                succeeded = Archive(archive, runs[newest]);
            }
        }
        // Parts before the first run (newest still -1) are neither kept nor archived.
        if (newest >= 0)
        {
            runs[newest].push_back(part);
        }
    }
    if (archive)
    {
        std::fclose(archive);
    }
    return succeeded;
}

// The kept runs, older first, behind the mark in a temporary file renamed over
// the log; null when that fails, with the log unchanged.
std::FILE* WriteKeptRuns(const std::string& fileName, const Run (&runs)[2], int newest)
{
    unsigned char random[8];
    if (!Platform::FillRandomBytes(random, sizeof(random)))
    {
        return nullptr;
    }
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".%02x%02x%02x%02x%02x%02x%02x%02x.tmp", random[0], random[1], random[2],
        random[3], random[4], random[5], random[6], random[7]);
    const std::string temporary = fileName + suffix;
    // The random suffix and the exclusive "x" mode never reuse an existing file; if random bytes
    // or the file cannot be had, the log stays untouched.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file)
    {
        return nullptr;
    }
    WriteUtf16(file, std::u16string_view(&ByteOrderMark, 1));
    if (newest >= 0)
    {
        // Older run first: after a wrap with newest 0, run 1 and then run 0. With a single run,
        // the other buffer is empty and writes nothing.
        for (const Run* run : {&runs[(newest + 1) % 2], &runs[newest]})
        {
            for (const std::u16string& line : *run)
            {
                WriteUtf16(file, line);
            }
        }
    }
    std::error_code error;
    if (std::fflush(file) != 0 || std::ferror(file))
    {
        error = std::make_error_code(std::errc::io_error);
    }
    else
    {
        // The rename comes only after a clean flush, and the returned stream then refers to the
        // new log, already at its end.
        std::filesystem::rename(temporary, fileName, error);
    }
    if (error)
    {
        std::fclose(file);
        std::filesystem::remove(temporary, error);
        return nullptr;
    }
    return file;
}

}

void WriteUtf16(std::FILE* file, std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

std::FILE* OpenLogFile(const std::string& fileName, bool rotate)
{
    if (!rotate)
    {
        return OpenFresh(fileName);
    }
    if (Wm3::System::GetFileSize(fileName.c_str()) > MaxRotatedSize)
    {
        return OpenTooLarge(fileName);
    }
    std::FILE* old = std::fopen(fileName.c_str(), "rb");
    if (!old)
    {
        return OpenFresh(fileName);
    }
    Run runs[2];
    int newest = -1;
    const bool archived = ReadRuns(old, runs, newest);
    std::fclose(old);
    // A failed archive leaves the old log in place and yields null.
    return archived ? WriteKeptRuns(fileName, runs, newest) : nullptr;
}

}
