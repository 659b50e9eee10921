#include "updater/package/VersionFile.h"

#include "updater/files/InstallName.h"
#include "updater/package/PaketHash.h"
#include "updater/text/TextConversions.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace Updater
{

namespace
{

// The decimal number at the start of the text, held to the range of int.
int ReadDecimal(const std::string& text)
{
    // strtoll stops at the first non-digit and gives 0 when there are no digits. "99999999999"
    // becomes INT_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

Wm3::String ToString(const std::string& text)
{
    return Wm3::String(text.c_str());
}

// 64 lower-case hexadecimal digits.
bool IsSha256Text(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}

VersionFile::VersionFile(const char* text, const Wm3::String& installation)
    : mText(text ? text : ""), mInstallation(installation)
{
    // The count is the number of '\r' plus one, so a text without '\r' counts as one line; it is
    // the denominator of GetProgress.
    mLineCount = static_cast<int>(std::count(mText.begin(), mText.end(), '\r')) + 1;
}

float VersionFile::GetProgress() const
{
    if (mLineCount <= 0)
    {
        return -1.0f;
    }
    return std::clamp(static_cast<float>(mLineIndex) / static_cast<float>(mLineCount), 0.0f, 1.0f);
}

bool VersionFile::Fail(const char* reason)
{
    mError = true;
    // mLineIndex is not yet advanced for the failing line, so the number given is that line's
    // index from 0.
    mMessage = u"Bad VersionFile! (" + Utf8ToWideString(reason) + u") line " +
        Utf8ToWideString(std::to_string(mLineIndex).c_str());
    return true;
}

bool VersionFile::Parse()
{
    // The flag is cleared each call so that the end checks below react only to failures found in
    // this call.
    mError = false;
    std::size_t end = mText.find('\r', mPosition);
    if (end == std::string::npos)
    {
        // At most one character remains, so the reading ends. A lone "\n" after the last "\r"
        // therefore makes no line.
        if (mPosition + 1 >= mText.size())
        {
            if (mLineIndex < 5)
            {
                Fail("short file");
            }
            // A block left open at the end is dropped unsorted and counts as an error.
            if (mOpenPaket)
            {
                mOpenPaket.reset();
                Fail("end of file");
            }
            // This catches fewer packets than strong hashes; too many packets are caught at their
            // header.
            if (!mError && mHasPaketHashes && mPaketCount != mPaketHashes.size())
            {
                Fail("paket hash count");
            }
            return true;
        }
        end = mText.size();
    }
    // The '\n' right after the previous '\r' is skipped; end already points at the next '\r', so
    // the length below stays right.
    if (mText[mPosition] == '\n')
    {
        ++mPosition;
    }
    const std::string line = mText.substr(mPosition, end - mPosition);
    mPosition = end + 1;
    // A malformed line ends the reading without advancing mLineIndex.
    if (!ReadLine(line))
    {
        return true;
    }
    ++mLineIndex;
    return false;
}

bool VersionFile::ReadLine(const std::string& line)
{
    switch (mLineIndex)
    {
    case 0:
        // Fail returns true, so !Fail sets the error and answers false for a malformed line.
        return line == "MagicVersionFile" || !Fail("no magic");
    case 1:
    {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
        {
            return !Fail("no space");
        }
        mUpdaterHash = ToString(line.substr(0, blank));
        const std::string address = line.substr(blank + 1);
        const std::size_t slash = address.rfind('/');
        // "host/dir/file" gives "file", and an address without '/' is its own name. Only an empty
        // name, as after a trailing '/', fails.
        const std::string name = slash == std::string::npos ? address : address.substr(slash + 1);
        mUpdaterAddress = ToString(address);
        mUpdaterName = ToString(name);
        return !name.empty() || !Fail("no slash");
    }
    case 2:
        return ReadUpdateNumber(line);
    case 3:
        mVersionHash = ToString(line);
        return true;
    case 4:
        return ReadPaketHashes(line);
    default:
        return ReadPaketLine(line);
    }
}

bool VersionFile::ReadUpdateNumber(const std::string& line)
{
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
    {
        return !Fail("update number");
    }
    mUpdateNumber = ReadDecimal(line);
    const std::size_t numberEnd = line.find_first_not_of("0123456789");
    if (numberEnd == std::string::npos)
    {
        return true;
    }
    // The path may hold blanks; the hash follows the last one.
    const std::size_t hashStart = line.rfind(' ') + 1;
    // The hash starts after the last blank (0 when there is none), and it must leave at least one
    // path character. For "7 p " followed by 64 hex digits, numberEnd is 1 and hashStart is 4,
    // which is just enough; the path is then "p".
    if (line[numberEnd] != ' ' || hashStart < numberEnd + 3 || !IsSha256Text(line.substr(hashStart)))
    {
        return !Fail("binding");
    }
    // The length leaves out both blanks around the path.
    mBoundPath = ToString(line.substr(numberEnd + 1, hashStart - numberEnd - 2));
    mPredecessorSha256 = ToString(line.substr(hashStart));
    return true;
}

bool VersionFile::ReadPaketHashes(const std::string& line)
{
    const std::string tag = PaketHashTag;
    // rfind at position 0 tests whether the line starts with the tag and a blank. A line that is
    // the tag alone sets the flag with no hashes, so no packets may follow; "PaketSha256x" is
    // ignored.
    if (line != tag && line.rfind(tag + " ", 0) != 0)
    {
        return true;
    }
    mHasPaketHashes = true;
    // Each step takes one blank and 64 digits, 65 characters. A short last hash fails
    // IsSha256Text.
    for (std::size_t start = tag.size(); start < line.size(); start += 65)
    {
        const std::string hash = line.substr(start + 1, 64);
        if (line[start] != ' ' || !IsSha256Text(hash))
        {
            return !Fail("paket hashes");
        }
        mPaketHashes.push_back(ToString(hash));
    }
    return true;
}

bool VersionFile::ReadPaketLine(const std::string& line)
{
    if (line.empty())
    {
        // Empty lines outside a block, for example several in a row, are ignored.
        if (mOpenPaket)
        {
            ClosePaket();
        }
        return true;
    }
    if (mOpenPaket)
    {
        Wm3::String name;
        // The normalized name is stored, not the line as written.
        if (!NormalizeInstallName(ToString(line), name))
        {
            return !Fail("bad file name");
        }
        mOpenPaket->AddFile(name);
        return true;
    }
    const std::size_t hashEnd = line.find(' ');
    if (hashEnd == std::string::npos)
    {
        return !Fail("no paket hash");
    }
    const std::size_t urlEnd = line.find(' ', hashEnd + 1);
    if (urlEnd == std::string::npos)
    {
        return !Fail("no paket url");
    }
    const std::size_t sizeEnd = line.find(' ', urlEnd + 1);
    if (sizeEnd == std::string::npos)
    {
        return !Fail("no paket size");
    }
    // There are more packet headers than strong hashes.
    if (mHasPaketHashes && mPaketCount == mPaketHashes.size())
    {
        return !Fail("paket hash count");
    }
    // Any kind but "patch" makes a full packet. A size that is not a number reads as 0.
    mOpenPaket.emplace(ToString(line.substr(0, hashEnd)), ToString(line.substr(hashEnd + 1, urlEnd - hashEnd - 1)),
        ReadDecimal(line.substr(urlEnd + 1, sizeEnd - urlEnd - 1)), line.substr(sizeEnd + 1) != "patch");
    if (mHasPaketHashes)
    {
        // Strong hashes go to the packets in the order their headers appear.
        mOpenPaket->SetStrongHash(mPaketHashes[mPaketCount]);
    }
    ++mPaketCount;
    return true;
}

void VersionFile::ClosePaket()
{
    // Each closed block is hashed from disk without a commit.
    if (!MatchesPaket(*mOpenPaket, InstalledPaketRecords(mInstallation, *mOpenPaket)))
    {
        mDifferingPackets.push_back(*mOpenPaket);
    }
    else
    {
        mMatchingPackets.push_back(*mOpenPaket);
    }
    mOpenPaket.reset();
}

}
