#pragma once

#include "foundation/logging/LogTarget.h"

#include <string>

namespace Mipforge
{

// Shows the engine's errors and warnings on standard error, as UTF-8 lines, so that
// a failed conversion is seen by whoever runs the converter.
class StandardErrorLogTarget : public Wm3::LogTarget
{
public:
    StandardErrorLogTarget();

    Wm3::LogTarget* Create(const Wm3::String& fileName, bool openFlag, bool wideFlag) override;
    void WriteNarrow(bool debuggerFlag, const char* text) override;
    void WriteWide(bool debuggerFlag, std::u16string_view text) override;
    bool AcceptsLevel(int level) const override;

    // Registers one such target for the process; later calls do nothing.
    static void RegisterOnce();

    // From now on the lines written on this thread are added to the buffer, as
    // they would be written, rather than written; null writes them again.
    // Answers the buffer that took them until now, for the caller to restore.
    static std::string* CaptureOnThisThread(std::string* lines);
    // Writes lines captured before, between the lines of the log.
    static void WriteCaptured(const std::string& lines);
};

}
