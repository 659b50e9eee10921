#pragma once

#include "foundation/core/String.h"

#include <atomic>
#include <string>
#include <string_view>

namespace Updater
{

// The updater's own notes, apart from the engine's log channels: 8-bit text, one
// entry per line, FormatTimestamp + "|" + text + CR LF. The first entry of the
// process empties the file. Every entry opens, appends and closes the file, so the
// log is whole at any moment and a second thread may write too; an entry that
// cannot be written is dropped.
//
// Entries carry names and addresses from outside (archives, version files,
// servers), so no entry can begin a line of its own or reach a terminal as a
// command: a control byte (below 32, and 127) is written as "\r", "\n", "\t" or
// "\x" and two hexadecimal digits.
class UpdaterLog
{
public:
    explicit UpdaterLog(std::string path);

    // "updater.log" in the current directory.
    static UpdaterLog& GetProcessLog();

    void Write(std::string_view text);
    // Each UTF-16 unit below 256 as that byte, every other one as '?'; the C1
    // controls (128 to 159) are escaped as "\x" and two digits.
    void WriteWide(std::u16string_view text);

private:
    // Writes the entry, already escaped.
    void Append(std::string_view escaped);

    std::string mPath;
    std::atomic<bool> mFirstWrite{true};
};

// Entries of the process's updater log.
void WriteLog(std::string_view text);
void WriteLogWide(std::u16string_view text);

}
