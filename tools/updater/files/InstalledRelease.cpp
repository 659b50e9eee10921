/*
 * Reads and writes the one-line record of the installed release; Read sorts what it finds into
 * missing, damaged or known, and Format writes the line that Read accepts.
 */
#include "updater/files/InstalledRelease.h"

#include "updater/files/InstallName.h"

#include <cerrno>
#include <climits>
#include <cstdio>

namespace Updater
{

namespace
{

// More than any record of a path the update server serves.
constexpr std::size_t MaxRecordSize = 4096;

// The number of the decimal text, when it is one from 0 to INT_MAX.
bool ReadNumber(const std::string& text, int& number)
{
    // Only plain digits pass, so a sign, a blank or an empty text fails; leading zeros pass, and
    // "007" gives 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    long long value = 0;
    for (const char digit : text)
    {
        value = value * 10 + (digit - '0');
        // Checked after each digit, so the long long never nears its own limit: "2147483648" fails
        // at its last digit.
        if (value > INT_MAX)
        {
            return false;
        }
    }
    number = static_cast<int>(value);
    return true;
}

}

InstalledRelease InstalledRelease::Read(const Wm3::String& root, const Wm3::String& versionFilePath)
{
    InstalledRelease record;
    const Wm3::String path = JoinPath(root, Wm3::String(FileName));
    std::FILE* file = std::fopen(path.GetText(), "rb");
    if (!file)
    {
        // Only a file that does not exist is missing; any other failure to open counts as damaged.
        record.mState = errno == ENOENT ? State::Missing : State::Damaged;
        return record;
    }
    // One byte more than the limit is read, so a file longer than the limit shows itself by its
    // size.
    std::string text(MaxRecordSize + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    record.mState = State::Damaged;
    if (failed || text.size() > MaxRecordSize)
    {
        return record;
    }
    for (const char* end : {"\r\n", "\n"})
    {
        if (text.ends_with(end))
        {
            text.resize(text.size() - std::char_traits<char>::length(end));
            break;
        }
    }
    // The last blank separates path and number, so blanks inside the path are kept: "up/v 1.txt
    // 42" gives the path "up/v 1.txt" and 42.
    const std::size_t blank = text.rfind(' ');
    int number = -1;
    if (blank == std::string::npos || text.find_first_of("\r\n") != std::string::npos ||
        text.compare(0, blank, versionFilePath.GetText()) != 0 ||
        blank != static_cast<std::size_t>(versionFilePath.GetLength()) || !ReadNumber(text.substr(blank + 1), number))
    {
        return record;
    }
    record.mState = State::Known;
    record.mNumber = number;
    return record;
}

std::string InstalledRelease::Format(const Wm3::String& versionFilePath, int number)
{
    return std::string(versionFilePath.GetText()) + " " + std::to_string(number) + "\n";
}

}
