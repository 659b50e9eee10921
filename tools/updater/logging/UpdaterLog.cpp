/*
 * Appends timestamped, control-escaped entries to the updater's own text log. Write and WriteWide
 * escape their text, and Append adds one line per entry.
 */
#include "updater/logging/UpdaterLog.h"

#include "updater/text/EscapedText.h"
#include "updater/text/TextConversions.h"

#include <cstdio>

namespace Updater
{

UpdaterLog::UpdaterLog(std::string path)
    : mPath(std::move(path))
{
}

UpdaterLog& UpdaterLog::GetProcessLog()
{
    static UpdaterLog* sLog = new UpdaterLog("updater.log");
    return *sLog;
}

void UpdaterLog::Write(std::string_view text)
{
    Append(EscapeControls(text));
}

void UpdaterLog::WriteWide(std::u16string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (char16_t unit : text)
    {
        // For example, u"é€" becomes the byte 0xE9 followed by '?'.
        AppendEscaped(line, unit < 256 ? unit : '?');
    }
    Append(line);
}

void UpdaterLog::Append(std::string_view escaped)
{
    // The exchange lets exactly one first entry truncate the file, even when two threads write at
    // once.
    if (mFirstWrite.exchange(false))
    {
        if (std::FILE* file = std::fopen(mPath.c_str(), "wb"))
        {
            std::fclose(file);
        }
    }
    // Opening the file for each entry, and dropping the entry when it will not open, means logging
    // never fails the caller.
    std::FILE* file = std::fopen(mPath.c_str(), "ab");
    if (!file)
    {
        return;
    }
    std::string line(FormatTimestamp().GetText());
    line += '|';
    line += escaped;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void WriteLog(std::string_view text)
{
    UpdaterLog::GetProcessLog().Write(text);
}

void WriteLogWide(std::u16string_view text)
{
    UpdaterLog::GetProcessLog().WriteWide(text);
}

}
