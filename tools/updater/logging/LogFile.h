#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Updater
{

// Log files are UTF-16LE text that begins with the byte-order mark FF FE. A run
// begins at a line holding "Starting System"; lines before the first run belong
// to none.
//
// Opening with rotation keeps the last two runs, in order, and appends the older
// ones to the day's archive "YYYYMMDD.log" in the current directory (UTC date; a
// new archive starts with the mark). The runs are read in parts of at most 1023
// units (a longer line arrives in several), each without the marks at its start.
// A file larger than MaxRotatedSize is never rotated or shortened: it is opened
// for appending behind the line "======= GAME LOG TOO LARGE =======". Without
// rotation, or for a missing file, the file starts anew with just the mark.
//
// The kept runs replace the file through a temporary file, so the old log stays
// whole when anything fails. Answers the stream, positioned at its end, or null
// when the file or the archive does not open.
constexpr std::int64_t MaxRotatedSize = 209715200;

std::FILE* OpenLogFile(const std::string& fileName, bool rotate);

// The UTF-16LE bytes of the text.
void WriteUtf16(std::FILE* file, std::u16string_view text);

}
