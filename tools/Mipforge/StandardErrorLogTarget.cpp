/*
 * Sends the engine's log text to standard error, or into a per-thread buffer while that thread
 * captures, and registers one such target. A capturing thread later hands its buffer to
 * WriteCaptured, which prints it under the log lock.
 */
#include "Mipforge/StandardErrorLogTarget.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace Mipforge
{

namespace
{

// Null means lines go straight to standard error; each thread sets its own.
thread_local std::string* tCapture = nullptr;

void Write(const char* text)
{
    if (tCapture)
    {
        *tCapture += text;
    }
    else
    {
        std::fputs(text, stderr);
    }
}

}

StandardErrorLogTarget::StandardErrorLogTarget()
    : LogTarget(Wm3::String("stderr"), true)
{
}

Wm3::LogTarget* StandardErrorLogTarget::Create(const Wm3::String&, bool, bool)
{
    // Channels that name a file of their own write nowhere: the converter keeps no
    // log files.
    return nullptr;
}

void StandardErrorLogTarget::WriteNarrow(bool, const char* text)
{
    Write(text);
}

void StandardErrorLogTarget::WriteWide(bool, std::u16string_view text)
{
    std::string utf8;
    Wm3::System::WideToUtf8(text, utf8);
    // Windows line ends become the terminal's.
    if (utf8.size() >= 2 && utf8.compare(utf8.size() - 2, 2, "\r\n") == 0)
    {
        // Only the final '\r' is removed: "done\r\n" becomes "done\n", and earlier line ends in
        // the text stay as they are.
        utf8.erase(utf8.size() - 2, 1);
    }
    Write(utf8.c_str());
}

bool StandardErrorLogTarget::AcceptsLevel(int level) const
{
    // Levels above 1 never reach this target.
    return level <= 1;
}

void StandardErrorLogTarget::RegisterOnce()
{
    static bool sRegistered = false;
    if (!sRegistered)
    {
        Wm3::LogTarget::Register(new StandardErrorLogTarget);
        sRegistered = true;
    }
}

std::string* StandardErrorLogTarget::CaptureOnThisThread(std::string* lines)
{
    // Returns the previous buffer so that nested captures can restore it.
    return std::exchange(tCapture, lines);
}

void StandardErrorLogTarget::WriteCaptured(const std::string& lines)
{
    if (!lines.empty())
    {
        std::lock_guard<Wm3::CriticalSection> lock(Wm3::LogChannel::GetLock());
        std::fputs(lines.c_str(), stderr);
    }
}

}
