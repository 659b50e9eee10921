#pragma once

#include "foundation/logging/LogTarget.h"

#include <cstdio>

namespace Updater
{

// The updater's log target: every line goes to an open file and is flushed at
// once, UTF-16LE for a wide target. There is no debugger output to copy lines to.
class FileLogTarget : public Wm3::LogTarget
{
public:
    // Takes the file over.
    FileLogTarget(std::FILE* file, const Wm3::String& name, bool wideFlag);
    ~FileLogTarget() override;

    // OpenLogFile(file name, open flag) as a target; null when it does not open.
    LogTarget* Create(const Wm3::String& fileName, bool openFlag, bool wideFlag) override;
    void WriteNarrow(bool debuggerFlag, const char* text) override;
    void WriteWide(bool debuggerFlag, std::u16string_view text) override;

private:
    std::FILE* mFile;
};

// Opens the log file as OpenLogFile does and makes it the next registered target
// (the first call makes the default target). A file that does not open adds
// nothing, and messages of the default channels are then dropped. Answers true.
bool AddFileLogTarget(const Wm3::String& fileName);
// Deletes every registered target; later messages find none and are dropped.
void CloseLogTargets();

}
