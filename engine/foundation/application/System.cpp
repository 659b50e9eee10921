/*
 * Implements System's static helpers on top of the C library, std::filesystem and the platform
 * layer, plus the singleton accessors. Every file call first passes its path through ToSystemPath
 * and Platform::ResolvePath (LocalPath). FindFiles instead reports names in the caller's '/' form.
 * The text conversions share the surrogate and Latin-1 tests. FormatWideV parses each conversion
 * into a Conversion record, sends numbers to snprintf and sends text to AppendPadded. The only
 * state is the singleton pointer and GetTime's start point.
 */
#include "foundation/application/System.h"

#include "foundation/core/Allocate.h"
#include "foundation/core/Array.h"
#include "foundation/application/Application.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/threads/TaskQueue.h"
#include "foundation/application/TextTable.h"

#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

// Sections: application system; clock; critical sections; files; bounded copies;
// tokenizing and splitting; numbers; text conversions; wide formatting.

namespace Wm3
{

// ---- application system -------------------------------------------------------
// The instance operations are the application layer's (engine/system), so that the
// foundation alone links into programs that make no system.

namespace
{

// Written only by SetSingleton. While it is null, GetApplication answers null and the flag helpers
// answer false.
System* gsSingleton = nullptr;

}

System* System::GetSingleton()
{
    return gsSingleton;
}

void System::SetSingleton(System* system)
{
    gsSingleton = system;
}

Application* System::GetApplication()
{
    return gsSingleton ? gsSingleton->mApplication : nullptr;
}

// Each flag helper answers false when there is no system or no application, so callers need no
// null tests.
bool System::UseApplicationImageLoader()
{
    Application* application = GetApplication();
    return application && application->UseImageLoader();
}

bool System::GetCursorFreezeFlag()
{
    Application* application = GetApplication();
    return application && application->GetCursorFreezeFlag();
}

bool System::GetCursorRefreshFlag()
{
    Application* application = GetApplication();
    return application && application->GetCursorRefreshFlag();
}

void System::SetTaskQueue(TaskQueue* taskQueue)
{
    // Installing the queue that is already installed does nothing, which keeps it from being
    // deleted while in use. Any other value, null included, deletes the current queue first.
    if (taskQueue != mTaskQueue)
    {
        delete mTaskQueue;
        mTaskQueue = taskQueue;
    }
}

// ---- clock --------------------------------------------------------------------

double System::GetTime()
{
    using Clock = std::chrono::steady_clock;
    // A function-local static is initialized once, on the first call, so that call measures
    // against itself and answers 0.
    static const Clock::time_point sStart = Clock::now();
    const std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sStart).count();
    // The count is truncated to whole milliseconds: 1234.9 ms becomes 1234, which gives 1.234 s.
    return static_cast<double>(milliseconds) * 0.001;
}

// ---- critical sections --------------------------------------------------------

CriticalSection* System::CreateCriticalSection()
{
    // A recursive mutex lets the thread that holds it enter again; each Enter needs its own Leave.
    return new CriticalSection;
}

void System::EnterCriticalSection(CriticalSection* section)
{
    section->lock();
}

void System::LeaveCriticalSection(CriticalSection* section)
{
    // The calling thread must hold the section.
    section->unlock();
}

void System::DeleteCriticalSection(CriticalSection* section)
{
    delete section;
}

// ---- files --------------------------------------------------------------------

String System::ToSystemPath(const char* path)
{
    // "data\\save/a.bin" becomes "data/save/a.bin". The conversion only replaces characters.
    String converted(path);
    converted.ReplaceChar('\\', '/');
    return converted;
}

std::FILE* System::Fopen(const char* path, const char* mode)
{
    // A null path or mode answers null without touching the file system.
    if (!path || !mode)
    {
        return nullptr;
    }
    const std::string resolved = Platform::ResolvePath(ToSystemPath(path).GetText());
    return std::fopen(resolved.c_str(), mode);
}

int System::Fprintf(std::FILE* file, const char* format, ...)
{
    if (!file || !format)
    {
        return -1;
    }
    std::va_list arguments;
    va_start(arguments, format);
    // Answers vfprintf's result, which is negative on an output error.
    int written = std::vfprintf(file, format, arguments);
    va_end(arguments);
    return written;
}

int System::Fclose(std::FILE* file)
{
    if (!file)
    {
        return -1;
    }
    // Fclose answers fclose's result (nonzero on failure) and -1 for a null file.
    std::fflush(file);
    return std::fclose(file);
}

namespace
{

// The path in the system's form, found as Windows would find it.
std::string LocalPath(const char* path)
{
    return Platform::ResolvePath(System::ToSystemPath(path).GetText());
}

bool MatchesPattern(const char* name, const char* pattern)
{
    // Backtracking over the last '*': linear in practice for file patterns.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name)
    {
        // A '*' records where it stands and where the name was, then first tries to match nothing.
        if (*pattern == '*')
        {
            star = pattern++;
            resume = name;
        }
        else if (*pattern == '?'
            || std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (star)
        {
            // On a mismatch after a '*', the star takes one more character of the name and
            // matching restarts. "a*c" against "abbc" retries the 'c' at "bbc", then at "bc", then
            // matches at "c".
            pattern = star + 1;
            name = ++resume;
        }
        else
        {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc". An empty name matches only a
    // pattern made of stars.
    while (*pattern == '*')
    {
        ++pattern;
    }
    return *pattern == 0;
}

bool MatchesFilePattern(const std::string& name, const char* pattern)
{
    // As on Windows, "*.*" matches names without a dot too.
    return std::strcmp(pattern, "*.*") == 0 || MatchesPattern(name.c_str(), pattern);
}

// Lists one directory; with recursive, descends into every subdirectory that is no
// directory met before in the walk, so that directories linked to each other are
// each listed once, however many links lead to them.
bool ListFiles(const std::string& directory, const char* pattern, Array<String>& files, bool recursive,
    std::set<Platform::FileIdentity>& visited)
{
    std::error_code error;
    const std::string local = LocalPath(directory.c_str());
    // The error_code overloads report failures instead of throwing. An empty directory string
    // lists the current directory.
    std::filesystem::directory_iterator entries(local.empty() ? "." : local, error);
    if (error)
    {
        return false;
    }
    // The listing itself sees "." and "..", which "*" matches.
    bool matched = MatchesFilePattern(".", pattern);
    std::vector<std::filesystem::directory_entry> sorted;
    for (const std::filesystem::directory_entry& entry : entries)
    {
        sorted.push_back(entry);
    }
    // The entries are sorted by file name, so the results come in a fixed order whatever order the
    // file system gives.
    std::sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const std::filesystem::directory_entry& entry : sorted)
    {
        const std::string name = entry.path().filename().string();
        if (!MatchesFilePattern(name, pattern))
        {
            continue;
        }
        matched = true;
        // A name beginning with '.' still counts toward the answer, but it is neither listed nor
        // descended into.
        if (name[0] == '.')
        {
            continue;
        }
        // is_directory follows links, so a link to a directory is descended into. The visited set
        // is what keeps that finite.
        if (entry.is_directory(error))
        {
            // A subdirectory is only reached after its name matched the pattern.
            if (!recursive)
            {
                continue;
            }
            Platform::FileStatus status;
            // insert answers false for an identity already in the set, so a directory reached
            // again through a link is skipped. When its status cannot be read it is not descended
            // into.
            if (Platform::GetFileStatus(entry.path().string(), status) && visited.insert(status.mIdentity).second)
            {
                // The subdirectory's own answer is ignored. Its files are appended to the same
                // list, and its path gets a trailing '/'.
                ListFiles(directory + name + "/", pattern, files, recursive, visited);
            }
        }
        else if (entry.is_regular_file(error))
        {
            // The name is appended to the directory text as given, so the caller's directory needs
            // its trailing '/'.
            files.Append(String((directory + name).c_str()));
        }
    }
    return matched;
}

}

std::int64_t System::GetFileSize(const char* path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(LocalPath(path), error);
    // file_size fails on a directory as well, so a directory answers -1 too.
    return error ? -1 : static_cast<std::int64_t>(size);
}

std::int64_t System::GetFileTime(const char* path)
{
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(LocalPath(path), error);
    if (error)
    {
        return -1;
    }
    // Since C++20 the system clock counts from 1970, and duration_cast truncates to whole seconds.
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

bool System::IsDirectory(const char* path)
{
    std::error_code error;
    // Any error, a missing path among them, answers false.
    return std::filesystem::is_directory(LocalPath(path), error);
}

bool System::RemoveFile(const char* path)
{
    return Platform::RemoveFile(LocalPath(path));
}

int System::RenameFile(const char* from, const char* to)
{
    // The platform call answers an errno value, 0 on success. It is passed on through errno.
    const int error = Platform::RenameNoReplace(LocalPath(from), LocalPath(to));
    if (error != 0)
    {
        errno = error;
        return -1;
    }
    return 0;
}

bool System::Load(const char* path, char*& buffer, int& size)
{
    // Cleared first, so every failure leaves the buffer null.
    buffer = nullptr;
    const std::int64_t fileSize = GetFileSize(path);
    if (fileSize < 0)
    {
        LogDebug("System::Load(%s) file does not exist", ToSystemPath(path).GetText());
        size = -1;
        return false;
    }
    // From here on a failure reports size 0. Only a missing file reports -1.
    size = 0;
    // The size must fit the int that reports it.
    if (fileSize > 0x7FFFFFFF)
    {
        LogDebug("System::Load(%s) file too large", ToSystemPath(path).GetText());
        return false;
    }
    std::FILE* file = Fopen(path, "rb");
    if (!file)
    {
        LogDebug("System::Load(%s) Fopen() failed", ToSystemPath(path).GetText());
        return false;
    }
    const int wanted = static_cast<int>(fileSize);
    // At least one byte is allocated, so an empty file still yields a buffer. The fread of 0 bytes
    // then reads nothing.
    char* bytes = static_cast<char*>(Allocate(wanted > 0 ? static_cast<std::size_t>(wanted) : 1));
    const std::size_t read = std::fread(bytes, 1, static_cast<std::size_t>(wanted), file);
    // The file is closed before the check, so a short read closes it too.
    if (Fclose(file) != 0 || read != static_cast<std::size_t>(wanted))
    {
        std::free(bytes);
        return false;
    }
    buffer = bytes;
    size = wanted;
    return true;
}

bool System::Save(const char* path, const char* buffer, int size)
{
    // A size of 0 is refused, so Save cannot write an empty file.
    if (!buffer || size <= 0 || !path)
    {
        return false;
    }
    const String target = ToSystemPath(path);
    Array<String> parts;
    // Runs of '/' are skipped, so "a//b" gives no empty part. For "save/data/x.bin" the parts are
    // save, data and x.bin, and the loop creates "save/" and then "save/data/". The last part is
    // the file itself.
    Split(parts, target, '/', true, '"');
    String directory;
    for (int i = 0; i + 1 < parts.GetQuantity(); ++i)
    {
        directory += parts[i];
        directory += '/';
        // A drive such as C: is never created.
        if (parts[i].FindChar(':') < 0)
        {
            std::error_code ignored;
            // An existing directory and a failure are both ignored here. The write below is
            // attempted either way.
            std::filesystem::create_directory(LocalPath(directory.GetText()), ignored);
        }
    }
    return Platform::ReplaceFile(LocalPath(target.GetText()), buffer, static_cast<std::size_t>(size));
}

bool System::FindFiles(const char* directory, const char* pattern, Array<String>& files, bool recursive)
{
    if (!directory || !pattern)
    {
        return false;
    }
    std::set<Platform::FileIdentity> visited;
    Platform::FileStatus start;
    // The starting directory's identity is seeded into the set, so a link leading back to it is
    // not listed again.
    if (Platform::GetFileStatus(LocalPath(directory), start))
    {
        visited.insert(start.mIdentity);
    }
    // The listing works on the '/' form of the caller's text, so the names it appends keep that
    // form rather than the resolved path.
    return ListFiles(ToSystemPath(directory).GetText(), pattern, files, recursive, visited);
}

// ---- bounded copies -----------------------------------------------------------

void* System::Memcpy(void* destination, std::size_t destinationSize, const void* source, std::size_t count)
{
    // A null source is accepted only when count is 0. Then nothing is copied and the destination
    // is answered.
    if (!destination || (!source && count > 0) || count > destinationSize)
    {
        return nullptr;
    }
    if (count > 0)
    {
        // memmove, so the source and destination may overlap.
        std::memmove(destination, source, count);
    }
    return destination;
}

char* System::Strcpy(char* destination, std::size_t size, const char* source)
{
    if (!destination || size == 0)
    {
        return nullptr;
    }
    // The NUL needs room too. With size 4, "abc" fits but "abcd" leaves an empty string and
    // answers null.
    if (!source || std::strlen(source) >= size)
    {
        destination[0] = 0;
        return nullptr;
    }
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

char* System::Strcat(char* destination, std::size_t size, const char* source)
{
    if (!destination || size == 0)
    {
        return nullptr;
    }
    // strnlen is bounded by size, so a destination with no NUL in its size answers length == size
    // and is refused.
    const std::size_t length = strnlen(destination, size);
    // With size 8, "abc" plus "defg" gives 7 and fits, but "abc" plus "defgh" gives 8 and fails.
    // On failure the earlier text is cleared too.
    if (!source || length == size || length + std::strlen(source) >= size)
    {
        destination[0] = 0;
        return nullptr;
    }
    std::memmove(destination + length, source, std::strlen(source) + 1);
    return destination;
}

char* System::Strncpy(char* destination, std::size_t size, const char* source, std::size_t count)
{
    if (!destination || size == 0)
    {
        return nullptr;
    }
    if (!source)
    {
        destination[0] = 0;
        return nullptr;
    }
    // At most count characters are taken. With size 4 and "abcdef", a count of 3 copies "abc",
    // while a count of 4 fails.
    const std::size_t length = strnlen(source, count);
    if (length >= size)
    {
        destination[0] = 0;
        return nullptr;
    }
    std::memmove(destination, source, length);
    destination[length] = 0;
    return destination;
}

int System::Sprintf(char* buffer, std::size_t size, const char* format, ...)
{
    if (!buffer || size == 0 || !format)
    {
        return -1;
    }
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    // vsnprintf answers the full length it needed, so any truncation shows as length >= size. With
    // size 5, "%d" of 12345 needs 5 and fails.
    if (length < 0 || static_cast<std::size_t>(length) >= size)
    {
        buffer[0] = 0;
        return -1;
    }
    return length;
}

namespace
{

// Explicit little-endian byte order, whatever the processor's.
template <class Word>
int ReadLittleEndian(const void* source, int count, void* destination)
{
    if (count <= 0)
    {
        return 0;
    }
    const auto* from = static_cast<const unsigned char*>(source);
    auto* to = static_cast<unsigned char*>(destination);
    for (int i = 0; i < count; ++i, from += sizeof(Word), to += sizeof(Word))
    {
        Word value = 0;
        for (std::size_t b = 0; b < sizeof(Word); ++b)
        {
            // The value is built from its bytes, least significant first. Bytes 01 02 become
            // 0x0201, stored in the processor's own order.
            value = static_cast<Word>(value | static_cast<Word>(static_cast<Word>(from[b]) << (8 * b)));
        }
        // memcpy handles unaligned buffers. Both buffers must hold count * sizeof(Word) bytes.
        std::memcpy(to, &value, sizeof(Word));
    }
    return count * static_cast<int>(sizeof(Word));
}

template <class Word>
int WriteLittleEndian(void* destination, int count, const void* source)
{
    if (count <= 0)
    {
        return 0;
    }
    const auto* from = static_cast<const unsigned char*>(source);
    auto* to = static_cast<unsigned char*>(destination);
    for (int i = 0; i < count; ++i, from += sizeof(Word), to += sizeof(Word))
    {
        Word value;
        std::memcpy(&value, from, sizeof(Word));
        for (std::size_t b = 0; b < sizeof(Word); ++b)
        {
            // The reverse of the reading: 0x01020304 is written as the bytes 04 03 02 01.
            to[b] = static_cast<unsigned char>(value >> (8 * b));
        }
    }
    return count * static_cast<int>(sizeof(Word));
}

}

int System::Read1(const void* source, int count, void* destination)
{
    // With a word of one byte, this is a plain byte copy.
    return ReadLittleEndian<std::uint8_t>(source, count, destination);
}

int System::Read2le(const void* source, int count, void* destination)
{
    return ReadLittleEndian<std::uint16_t>(source, count, destination);
}

int System::Read4le(const void* source, int count, void* destination)
{
    return ReadLittleEndian<std::uint32_t>(source, count, destination);
}

int System::Read8le(const void* source, int count, void* destination)
{
    return ReadLittleEndian<std::uint64_t>(source, count, destination);
}

int System::Write4le(void* destination, int count, const void* source)
{
    return WriteLittleEndian<std::uint32_t>(destination, count, source);
}

int System::Write8le(void* destination, int count, const void* source)
{
    return WriteLittleEndian<std::uint64_t>(destination, count, source);
}

// ---- tokenizing and splitting -------------------------------------------------

char* System::Strtok(char* text, const char* delimiters, char** cursor)
{
    // A non-null text starts over. A null text resumes at *cursor, and a null cursor answers null.
    char* position = text ? text : *cursor;
    if (!position)
    {
        return nullptr;
    }
    // The c != 0 test is needed because strchr finds the delimiter string's own terminator.
    // Without it the text's end would count as a delimiter.
    auto isDelimiter = [delimiters](char c) { return c != 0 && std::strchr(delimiters, c) != nullptr; };
    while (isDelimiter(*position))
    {
        ++position;
    }
    if (!*position)
    {
        *cursor = position;
        return nullptr;
    }
    char* end = position;
    if (*position == '"')
    {
        ++end;
        // For `"a b" c` with ' ' as the delimiter, the scan passes the inner blank, because its
        // neighbour is 'a', and stops at the blank after the closing quote.
        while (*end && !(isDelimiter(*end) && end[-1] == '"'))
        {
            ++end;
        }
        // A lone `"` fails this test and falls through to the plain path, which answers the quote
        // itself as the token.
        if (end - position > 1)
        {
            // The closing quote (the token's last character) becomes the NUL.
            end[-1] = 0;
            *cursor = end;
            return position + 1;
        }
    }
    else
    {
        while (*end && !isDelimiter(*end))
        {
            ++end;
        }
    }
    // The NUL replaces the delimiter and the cursor moves past it. At the text's end the cursor
    // stays on the terminator.
    if (*end)
    {
        *end = 0;
        *cursor = end + 1;
    }
    else
    {
        *cursor = end;
    }
    return position;
}

void System::Split(Array<String>& parts, const String& text, char separator, bool skipRuns, char quote)
{
    const int length = text.GetLength();
    if (length == 0)
    {
        return;
    }
    int position = 0;
    while (true)
    {
        int next;
        if (quote && position < length && text[position] == quote)
        {
            int close = text.FindChar(quote, position + 1);
            if (close < 0)
            {
                // An unclosed quote makes the rest of the text, after the quote, the last part.
                parts.Append(text.GetSubstringFrom(position + 1));
                return;
            }
            parts.Append(text.GetSubstring(position + 1, close - 1));
            // With ',' as the separator and '"' as the quote, `"a,b"x,c` gives "a,b" and then "c";
            // the x after the closing quote is dropped.
            next = text.FindChar(separator, close + 1);
        }
        else
        {
            next = text.FindChar(separator, position);
            // GetSubstring takes an inclusive end. Without skipRuns "a,,b" gives "a", "" and "b";
            // with skipRuns it gives "a" and "b".
            parts.Append(next < 0 ? text.GetSubstringFrom(position) : text.GetSubstring(position, next - 1));
        }
        if (next < 0)
        {
            return;
        }
        // After a trailing separator the position equals the length. The next pass then finds no
        // separator and appends the empty last part.
        position = next + 1;
        while (skipRuns && position < length && text[position] == separator)
        {
            ++position;
        }
    }
}

String System::Trim(const String& text)
{
    int first = 0;
    int last = text.GetLength() - 1;
    // Only ' ' is trimmed; tabs stay. For empty or all-blank text, first ends past last.
    while (first <= last && text[first] == ' ')
    {
        ++first;
    }
    while (last >= first && text[last] == ' ')
    {
        --last;
    }
    return text.GetSubstring(first, last);
}

// ---- numbers ------------------------------------------------------------------

String System::FormatPaddedInt(int value, int width)
{
    if (width > 16)
    {
        width = 16;
    }
    // The width is clamped to 0..16, which keeps the result within the buffer.
    if (width < 0)
    {
        width = 0;
    }
    char text[32];
    // 42 at width 5 gives "00042". The sign counts toward the width, so -42 gives "-0042". A
    // longer value is not cut: 123456 at width 3 stays "123456".
    std::snprintf(text, sizeof(text), "%0*i", width, value);
    return String(text);
}

String System::FormatFloat(double value)
{
    char text[512];
    // The buffer holds the widest finite double in "%.3f", about 309 digits plus ".000". 2.0 / 3
    // gives "0.667".
    std::snprintf(text, sizeof(text), "%.3f", value);
    return String(text);
}

// ---- text conversions ---------------------------------------------------------

namespace
{

bool IsSurrogate(std::uint32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

bool IsKeptLatin1(unsigned char byte)
{
    // A Latin-1 byte's value equals its UTF-16 code unit, so a kept byte widens unchanged.
    switch (byte)
    {
    case 0xC4: case 0xD6: case 0xDC: case 0xDF: case 0xE4: case 0xF6: case 0xFC:
        return true;
    default:
        return false;
    }
}

}

bool System::WideToAscii(std::u16string_view wide, std::string& ascii)
{
    bool lossless = true;
    ascii.clear();
    ascii.reserve(wide.size());
    for (char16_t unit : wide)
    {
        if (unit < 128)
        {
            ascii += static_cast<char>(unit);
        }
        else
        {
            ascii += '?';
            lossless = false;
        }
    }
    return lossless;
}

bool System::WideToUtf8(std::u16string_view wide, std::string& utf8)
{
    bool lossless = true;
    utf8.clear();
    utf8.reserve(wide.size());
    for (char16_t unit : wide)
    {
        std::uint32_t value = unit;
        if (value < 0x80)
        {
            utf8 += static_cast<char>(value);
        }
        else if (value < 0x800)
        {
            // Two bytes for U+0080..U+07FF: U+00E9 gives C3 A9.
            utf8 += static_cast<char>(0xC0 | (value >> 6));
            utf8 += static_cast<char>(0x80 | (value & 0x3F));
        }
        else if (IsSurrogate(value))
        {
            utf8 += '?';
            lossless = false;
        }
        else
        {
            // Three bytes for the rest of the BMP: U+20AC gives E2 82 AC.
            utf8 += static_cast<char>(0xE0 | (value >> 12));
            utf8 += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return lossless;
}

bool System::WideToAsciiString(std::u16string_view wide, String& ascii)
{
    std::string converted;
    // It returns before assigning, so a lossy conversion leaves the String as it was.
    if (!WideToAscii(wide, converted))
    {
        return false;
    }
    ascii = String(static_cast<int>(converted.size()), converted.data());
    return true;
}

bool System::WideToUtf8String(std::u16string_view wide, String& utf8)
{
    std::string converted;
    if (!WideToUtf8(wide, converted))
    {
        return false;
    }
    utf8 = String(static_cast<int>(converted.size()), converted.data());
    return true;
}

bool System::NarrowToWide(const char* narrow, std::u16string& wide)
{
    bool lossless = true;
    wide.clear();
    // A null text counts as empty, and the scan stops at the first NUL.
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(narrow ? narrow : ""); *byte; ++byte)
    {
        if (*byte < 128 || IsKeptLatin1(*byte))
        {
            wide += static_cast<char16_t>(*byte);
        }
        else
        {
            wide += u'?';
            lossless = false;
        }
    }
    return lossless;
}

bool System::Utf8ToWide(const char* utf8, std::u16string& wide)
{
    bool lossless = true;
    wide.clear();
    const unsigned char* byte = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*byte)
    {
        const unsigned char lead = *byte++;
        int continuations;
        std::uint32_t value;
        if (lead < 0x80)
        {
            wide += static_cast<char16_t>(lead);
            continue;
        }
        else if (lead < 0xC0 || lead >= 0xF8)
        {
            wide += u'?';
            lossless = false;
            continue;
        }
        else if (lead < 0xE0)
        {
            continuations = 1;
            value = lead & 0x1F;
        }
        else if (lead < 0xF0)
        {
            continuations = 2;
            value = lead & 0x0F;
        }
        else
        {
            continuations = 3;
            value = lead & 0x07;
        }
        bool broken = false;
        bool cutByEnd = false;
        for (int i = 0; i < continuations; ++i)
        {
            if (!*byte)
            {
                cutByEnd = true;
                break;
            }
            const unsigned char next = *byte++;
            // The offending byte was already consumed by byte++. So "\xC3A" gives one '?', and the
            // 'A' is not decoded on its own.
            if ((next & 0xC0) != 0x80)
            {
                broken = true;
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        if (cutByEnd)
        {
            // Nothing is appended and lossless stays as it was. "ab\xE2\x82" gives "ab" and
            // answers true.
            break;
        }
        // A value above U+FFFF would need two UTF-16 units; it becomes a single '?'.
        if (broken || value > 0xFFFF || IsSurrogate(value))
        {
            wide += u'?';
            lossless = false;
        }
        else
        {
            wide += static_cast<char16_t>(value);
        }
    }
    return lossless;
}

// ---- wide formatting ----------------------------------------------------------

namespace
{

struct Conversion
{
    // Flag characters in the order written. A '*' width that is negative adds a '-'.
    std::string mFlags;
    // -1 means absent, for the width and for the precision.
    int mWidth = -1;
    int mPrecision = -1;
    // Length letters as written, or "I64".
    std::string mLength;
    char mType = 0;
};

void AppendPadded(std::u16string& out, std::u16string_view text, const Conversion& conversion)
{
    // The precision cuts the text, as %.3s does. The width pads with spaces on the left, or on the
    // right with '-'. The '0' flag is ignored for text, so "ab" at width 5 gives "   ab".
    if (conversion.mPrecision >= 0 && text.size() > static_cast<std::size_t>(conversion.mPrecision))
    {
        text = text.substr(0, static_cast<std::size_t>(conversion.mPrecision));
    }
    const std::size_t width = conversion.mWidth > 0 ? static_cast<std::size_t>(conversion.mWidth) : 0;
    const std::size_t padding = width > text.size() ? width - text.size() : 0;
    const bool left = conversion.mFlags.find('-') != std::string::npos;
    if (!left)
    {
        out.append(padding, u' ');
    }
    out.append(text);
    if (left)
    {
        out.append(padding, u' ');
    }
}

// Numbers go through the C library with the same flags, width and precision; the
// digits are ASCII, so widening them loses nothing.
template <class Value>
void AppendNumber(std::u16string& out, const Conversion& conversion, const char* length, Value value)
{
    // The narrow format is rebuilt from the parsed parts. Flags "0", width 8, length "ll" and type
    // 'x' give "%08llx". A '*' has already become a number here.
    std::string narrowFormat = "%" + conversion.mFlags;
    if (conversion.mWidth >= 0)
    {
        narrowFormat += std::to_string(conversion.mWidth);
    }
    if (conversion.mPrecision >= 0)
    {
        narrowFormat += "." + std::to_string(conversion.mPrecision);
    }
    narrowFormat += length;
    narrowFormat += conversion.mType;
    // The first call only measures. A size of 0 or less (empty output or an error) appends
    // nothing.
    const int size = std::snprintf(nullptr, 0, narrowFormat.c_str(), value);
    if (size <= 0)
    {
        return;
    }
    // One extra byte for the NUL that snprintf writes, dropped again by the resize.
    std::string digits(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), narrowFormat.c_str(), value);
    digits.resize(static_cast<std::size_t>(size));
    for (char c : digits)
    {
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
}

void AppendSigned(std::u16string& out, const Conversion& conversion, std::va_list& arguments)
{
    const std::string& length = conversion.mLength;
    // The wide format's length letters choose the C type read from the arguments. Unknown letters
    // read an int.
    if (length == "ll" || length == "I64" || length == "j")
    {
        AppendNumber(out, conversion, "ll", va_arg(arguments, long long));
    }
    else if (length == "l" || length == "z" || length == "t")
    {
        AppendNumber(out, conversion, "l", va_arg(arguments, long));
    }
    else if (length == "h")
    {
        // A short arrives promoted to int and is narrowed back here, so %hd of 70000 prints 4464.
        AppendNumber(out, conversion, "", static_cast<int>(static_cast<short>(va_arg(arguments, int))));
    }
    else if (length == "hh")
    {
        // %hhd of 200 prints -56.
        AppendNumber(out, conversion, "", static_cast<int>(static_cast<signed char>(va_arg(arguments, int))));
    }
    else
    {
        AppendNumber(out, conversion, "", va_arg(arguments, int));
    }
}

void AppendUnsigned(std::u16string& out, const Conversion& conversion, std::va_list& arguments)
{
    const std::string& length = conversion.mLength;
    if (length == "ll" || length == "I64" || length == "j")
    {
        AppendNumber(out, conversion, "ll", va_arg(arguments, unsigned long long));
    }
    else if (length == "l" || length == "z" || length == "t")
    {
        AppendNumber(out, conversion, "l", va_arg(arguments, unsigned long));
    }
    else if (length == "h")
    {
        // %hx of 0x12345 prints 2345.
        AppendNumber(out, conversion, "", static_cast<unsigned>(static_cast<unsigned short>(va_arg(arguments, unsigned))));
    }
    else if (length == "hh")
    {
        AppendNumber(out, conversion, "", static_cast<unsigned>(static_cast<unsigned char>(va_arg(arguments, unsigned))));
    }
    else
    {
        AppendNumber(out, conversion, "", va_arg(arguments, unsigned));
    }
}

void AppendNarrowText(std::u16string& out, const Conversion& conversion, const char* text)
{
    std::u16string wide;
    // A null pointer prints "(null)". The precision counts UTF-16 units after decoding, not UTF-8
    // bytes.
    System::Utf8ToWide(text ? text : "(null)", wide);
    AppendPadded(out, wide, conversion);
}

}

std::u16string System::FormatWide(const char16_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::u16string text = FormatWideV(format, arguments);
    va_end(arguments);
    return text;
}

std::u16string System::FormatWideV(const char16_t* format, std::va_list arguments)
{
    std::u16string out;
    // A null format gives an empty string without reading any argument.
    if (!format)
    {
        return out;
    }
    std::va_list args;
    // The helpers take the copy by reference, so each one consumes its arguments in order, while
    // the caller's list is left unadvanced.
    va_copy(args, arguments);
    const char16_t* p = format;
    while (*p)
    {
        if (*p != u'%')
        {
            out += *p++;
            continue;
        }
        const char16_t* start = p++;
        Conversion conversion;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        {
            conversion.mFlags += static_cast<char>(*p++);
        }
        if (*p == u'*')
        {
            // A negative '*' width means left-justify with its magnitude, as in C.
            conversion.mWidth = va_arg(args, int);
            if (conversion.mWidth < 0)
            {
                conversion.mFlags += '-';
                conversion.mWidth = -conversion.mWidth;
            }
            ++p;
        }
        else
        {
            while (*p >= u'0' && *p <= u'9')
            {
                // The first digit replaces the -1; each later digit shifts the width.
                conversion.mWidth = (conversion.mWidth < 0 ? 0 : conversion.mWidth * 10) + (*p++ - u'0');
            }
        }
        if (*p == u'.')
        {
            ++p;
            // A '.' without digits means precision 0. A negative '*' precision fails the >= 0
            // tests further on and counts as none, as in C.
            conversion.mPrecision = 0;
            if (*p == u'*')
            {
                conversion.mPrecision = va_arg(args, int);
                ++p;
            }
            else
            {
                while (*p >= u'0' && *p <= u'9')
                {
                    conversion.mPrecision = conversion.mPrecision * 10 + (*p++ - u'0');
                }
            }
        }
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
        {
            conversion.mLength = "I64";
            p += 3;
        }
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
        {
            // "I32" is dropped, so the argument is read as a plain int.
            p += 3;
        }
        else
        {
            // 'w' is collected too, so "%ws" has length "w" and takes a wide argument.
            while (*p == u'h' || *p == u'l' || *p == u'L' || *p == u'z' || *p == u'j' || *p == u't' || *p == u'w')
            {
                conversion.mLength += static_cast<char>(*p++);
            }
        }
        if (!*p)
        {
            // A format that ends inside a conversion is copied literally from its '%'.
            out.append(start, p);
            break;
        }
        conversion.mType = static_cast<char>(*p++);
        // Only the exact length "h" selects narrow text or characters, so "%ls" and "%hhs" stay
        // wide.
        const bool narrow = conversion.mLength == "h";
        switch (conversion.mType)
        {
        case 'd':
        case 'i':
            AppendSigned(out, conversion, args);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            AppendUnsigned(out, conversion, args);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (conversion.mLength == "L")
            {
                AppendNumber(out, conversion, "L", va_arg(args, long double));
            }
            else
            {
                AppendNumber(out, conversion, "", va_arg(args, double));
            }
            break;
        case 'p':
            AppendNumber(out, conversion, "", va_arg(args, void*));
            break;
        case 'c':
        case 'C':
        {
            // Characters arrive promoted to int. A narrow character keeps its low byte; a wide one
            // keeps 16 bits.
            const int value = va_arg(args, int);
            const bool narrowChar = narrow || conversion.mType == 'C';
            const char16_t unit = narrowChar ? static_cast<char16_t>(static_cast<unsigned char>(value))
                                             : static_cast<char16_t>(value);
            AppendPadded(out, std::u16string_view(&unit, 1), conversion);
            break;
        }
        case 's':
            if (narrow)
            {
                AppendNarrowText(out, conversion, va_arg(args, const char*));
            }
            else
            {
                const char16_t* text = va_arg(args, const char16_t*);
                AppendPadded(out, text ? std::u16string_view(text) : std::u16string_view(u"(null)"), conversion);
            }
            break;
        case 'S':
            AppendNarrowText(out, conversion, va_arg(args, const char*));
            break;
        case 'n':
            // The pointer argument is consumed without storing anything, so later arguments stay
            // aligned.
            va_arg(args, void*);
            break;
        case '%':
            // Any flags or width written before it are ignored.
            out += u'%';
            break;
        default:
            // An unknown type is copied literally and consumes no argument; only a width or
            // precision given by '*' was read.
            out.append(start, p);
            break;
        }
    }
    va_end(args);
    return out;
}

}
