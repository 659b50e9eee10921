/*
 * Reads a previous release's hash list into OldHashLine records. The text is cut into pieces at
 * line feeds or at the piece limit, and NextWord takes the first two words of each piece as hash
 * and name. Each name must pass NormalizeInstallName. The first piece that lacks a word or has a
 * bad name stops the read with a numbered syntax error.
 */
#include "updater/release/OldHashList.h"

#include "updater/files/InstallName.h"

#include <algorithm>
#include <cstring>

namespace Updater
{

namespace
{

// A line longer than this is read as several pieces, and each of them needs its own hash and name.
constexpr std::size_t MaxPieceLength = 2047;

// The next word of the piece from the cursor on, or empty at its end.
std::string NextWord(const std::string& piece, std::size_t& cursor)
{
    static const char sSeparators[] = " \r\n";
    // Leading separators are skipped first, so a blank line or a bare "\r\n" gives an empty hash
    // and fails.
    while (cursor < piece.size() && std::strchr(sSeparators, piece[cursor]))
    {
        ++cursor;
    }
    const std::size_t start = cursor;
    while (cursor < piece.size() && !std::strchr(sSeparators, piece[cursor]))
    {
        ++cursor;
    }
    return piece.substr(start, cursor - start);
}

}

bool ReadOldHashList(const std::string& text, const Wm3::String& listName, std::vector<OldHashLine>& lines,
    std::string& error)
{
    lines.clear();
    std::size_t start = 0;
    int lineNumber = 0;
    // A final line feed ends the loop, so a trailing newline never produces an empty last piece.
    while (start < text.size())
    {
        const std::size_t lineFeed = text.find('\n', start);
        std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        // Example: a 3000-character line gives a 2047-character piece, then the remaining 953
        // characters with the line feed as the next piece, counted as a new line.
        end = std::min(end, start + MaxPieceLength);
        // A zero byte ends the text of a piece, as it does for the C library.
        std::string piece = text.substr(start, end - start);
        piece = piece.substr(0, std::min(piece.size(), std::strlen(piece.c_str())));
        start = end;
        ++lineNumber;
        const auto fail = [&](const char* what)
        {
            error = std::string("Syntax Error: ") + what + " in old_hashes '" + listName.GetText() + "' at line " +
                std::to_string(lineNumber);
            return false;
        };
        std::size_t cursor = 0;
        const std::string hash = NextWord(piece, cursor);
        if (hash.empty())
        {
            return fail("no hash found");
        }
        const std::string name = NextWord(piece, cursor);
        if (name.empty())
        {
            return fail("no filename found");
        }
        OldHashLine line;
        if (!NormalizeInstallName(Wm3::String(name.c_str()), line.mName))
        {
            return fail("bad filename");
        }
        line.mHash = hash;
        line.mLineNumber = lineNumber;
        lines.push_back(line);
    }
    return true;
}

}
