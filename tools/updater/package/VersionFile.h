#pragma once

#include "foundation/core/String.h"
#include "updater/package/PaketInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace Updater
{

// A version file describes one update: the updater that goes with it, its update
// number, the preceding version file and the packets that bring an installation to
// this version. It is 8-bit text:
//
//   line 0   "MagicVersionFile"
//   line 1   updater hash, a blank, updater address (its name follows the last '/')
//   line 2   update number, decimal, beginning with a digit; newer release tools
//            follow it with the binding: a blank, the server path of the newest
//            version file it was made for (game, platform, channel, edition and
//            modules), a blank and the SHA-256 of the preceding version file's
//            bytes (64 lower-case hexadecimal digits, all zeros without one).
//            Older readers take the number up to its first non-digit and ignore
//            the rest, as they ignore line 4
//   line 3   version hash: the name of the preceding version file ("" for none)
//   line 4   the packets' strong hashes: PaketHashTag, then for each packet in
//            file order one blank and its strong hash (StrongPaketHash, 64
//            lower-case hexadecimal digits); a line that does not begin with the
//            tag as its first word is ignored (older release tools wrote it empty)
//   line 5+  packet blocks: a header "hash url size kind" (split at the first three
//            blanks; the kind "patch" makes a patch, any other a full packet), one
//            file name per line, an empty line that closes the block
//
// Lines end at "\r"; a "\n" right after it is skipped, any other "\n" belongs to
// the line. A last line without "\r" counts when at least two characters remain.
//
// The text is outside input. Reading takes one line per Parse call and compares
// each closed packet with the installed files below the installation directory
// (its combined hash and, when given, its strong hash; PaketHash.h), so that once
// the text is read the packets are sorted into those that differ and those that
// match. The first malformed line stops the reading with "Bad VersionFile!
// (reason) line N"; file names that leave the installation are malformed ("bad
// file name"), so is a line 2 whose text after the number is no binding
// ("binding"), and so are a tagged line 4 with a hash that is not 64 lower-case
// hexadecimal digits ("paket hashes", line 4) and one whose count differs from
// the packets' ("paket hash count", at the first packet too many or at the end).
class VersionFile
{
public:
    static constexpr const char* PaketHashTag = "PaketSha256";

    // Copies the text up to its first zero byte; nothing is read yet. The
    // installation directory is empty for the current one.
    explicit VersionFile(const char* text, const Wm3::String& installation = Wm3::String());
    virtual ~VersionFile() = default;
    VersionFile(const VersionFile&) = default;
    VersionFile& operator=(const VersionFile&) = default;

    // Reads one line; false while lines remain, true once the reading has ended,
    // well (HasError false) or not.
    bool Parse();
    // Lines read / lines in the text, clamped to 0 .. 1; -1 without lines.
    float GetProgress() const;

    const Wm3::String& GetUpdaterHash() const { return mUpdaterHash; }
    const Wm3::String& GetUpdaterAddress() const { return mUpdaterAddress; }
    const Wm3::String& GetUpdaterName() const { return mUpdaterName; }
    int GetUpdateNumber() const { return mUpdateNumber; }
    const Wm3::String& GetVersionHash() const { return mVersionHash; }
    // Whether line 2 binds the file to its place and its predecessor; the path and
    // the predecessor's SHA-256 text are empty when it does not.
    bool IsBound() const { return !mBoundPath.IsEmpty(); }
    const Wm3::String& GetBoundPath() const { return mBoundPath; }
    const Wm3::String& GetPredecessorSha256() const { return mPredecessorSha256; }
    const std::vector<PaketInfo>& GetDifferingPackets() const { return mDifferingPackets; }
    const std::vector<PaketInfo>& GetMatchingPackets() const { return mMatchingPackets; }
    // Whether line 4 gives the packets' strong hashes.
    bool HasPaketHashes() const { return mHasPaketHashes; }
    bool HasError() const { return mError; }
    const std::u16string& GetMessage() const { return mMessage; }
    const std::string& GetText() const { return mText; }
    int GetLineIndex() const { return mLineIndex; }
    int GetLineCount() const { return mLineCount; }

private:
    // Sets the error and its message for the current line; answers true (ended).
    bool Fail(const char* reason);
    // Answers false when the line is malformed (the error is then set).
    bool ReadLine(const std::string& line);
    bool ReadUpdateNumber(const std::string& line);
    bool ReadPaketHashes(const std::string& line);
    bool ReadPaketLine(const std::string& line);
    void ClosePaket();

    Wm3::String mUpdaterHash;
    Wm3::String mUpdaterAddress;
    Wm3::String mUpdaterName;
    int mUpdateNumber = 0;
    Wm3::String mVersionHash;
    Wm3::String mBoundPath;
    Wm3::String mPredecessorSha256;
    std::vector<PaketInfo> mDifferingPackets;
    std::vector<PaketInfo> mMatchingPackets;
    bool mError = false;
    std::u16string mMessage;
    std::string mText;
    int mLineIndex = 0;
    int mLineCount = 0;
    std::size_t mPosition = 0;
    std::optional<PaketInfo> mOpenPaket;
    Wm3::String mInstallation;
    bool mHasPaketHashes = false;
    std::vector<Wm3::String> mPaketHashes;
    std::size_t mPaketCount = 0;
};

}
