/*
 * Wraps a stream from OpenLogFile as an engine log target. The target owns the stream and closes
 * it when destroyed, and each write is flushed at once, so the file holds every line written so
 * far.
 */
#include "updater/logging/FileLogTarget.h"

#include "updater/logging/LogFile.h"

namespace Updater
{

FileLogTarget::FileLogTarget(std::FILE* file, const Wm3::String& name, bool wideFlag)
    : LogTarget(name, wideFlag), mFile(file)
{
}

FileLogTarget::~FileLogTarget()
{
    std::fclose(mFile);
}

Wm3::LogTarget* FileLogTarget::Create(const Wm3::String& fileName, bool openFlag, bool wideFlag)
{
    std::FILE* file = OpenLogFile(fileName.GetText(), openFlag);
    return file ? new FileLogTarget(file, fileName, wideFlag) : nullptr;
}

void FileLogTarget::WriteNarrow(bool /*debuggerFlag*/, const char* text)
{
    std::fputs(text, mFile);
    std::fflush(mFile);
}

void FileLogTarget::WriteWide(bool /*debuggerFlag*/, std::u16string_view text)
{
    WriteUtf16(mFile, text);
    std::fflush(mFile);
}

bool AddFileLogTarget(const Wm3::String& fileName)
{
    // A file that does not open is skipped without notice, and the answer is true either way.
    if (std::FILE* file = OpenLogFile(fileName.GetText(), true))
    {
        Wm3::LogTarget::Register(new FileLogTarget(file, fileName, true));
    }
    return true;
}

void CloseLogTargets()
{
    Wm3::LogTarget::DeleteAll();
}

}
