#include "updater/logging/UpdaterLog.h"

#include "updater/text/TextConversions.h"

#include <cstdio>

namespace Updater
{

namespace
{

// One character of an entry (a byte, or a Latin-1 character of a wide entry), a
// control character escaped.
void AppendEscaped(std::string& line, unsigned code)
{
    static const char digits[] = "0123456789abcdef";
    switch (code)
    {
    case '\r':
        line += "\\r";
        return;
    case '\n':
        line += "\\n";
        return;
    case '\t':
        line += "\\t";
        return;
    default:
        break;
    }
    if (code < 32 || code == 127 || (code >= 128 && code < 160))
    {
        line += "\\x";
        line += digits[code >> 4];
        line += digits[code & 15];
        return;
    }
    line += static_cast<char>(code);
}

}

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
    std::string line;
    line.reserve(text.size());
    for (char byte : text)
    {
        // Bytes from 128 on belong to UTF-8 names and pass as they are.
        if (static_cast<unsigned char>(byte) >= 128)
        {
            line += byte;
        }
        else
        {
            AppendEscaped(line, static_cast<unsigned char>(byte));
        }
    }
    Append(line);
}

void UpdaterLog::WriteWide(std::u16string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (char16_t unit : text)
    {
        AppendEscaped(line, unit < 256 ? unit : '?');
    }
    Append(line);
}

void UpdaterLog::Append(std::string_view escaped)
{
    if (mFirstWrite.exchange(false))
    {
        if (std::FILE* file = std::fopen(mPath.c_str(), "wb"))
        {
            std::fclose(file);
        }
    }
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
