/*
 * Keeps a numbered list of log channels and writes formatted messages to each channel's target.
 * Each channel adds itself to the list under the shared lock. Messages at or below a channel's
 * threshold are formatted, turned into UTF-16 and written while holding that lock. A channel finds
 * its target on its first write and looks again after ForgetTargets raises the generation. The
 * built-in channels and the lock are created on first use and never deleted.
 */
#include "foundation/logging/LogChannel.h"

#include "foundation/core/Array.h"
#include "foundation/core/BuildFlavour.h"
#include "foundation/logging/LogTarget.h"

#include <mutex>

namespace Wm3
{

namespace
{

// Numbers the channels; built on first use and never destroyed by a static
// destructor. A destroyed channel leaves a null slot so that later channels keep
// their numbers; in the updater's build it deletes the whole list instead, and the
// next channel starts a new list at index 0.
Array<LogChannel*>* gsChannels = nullptr;

Array<LogChannel*>& Channels()
{
    if (!gsChannels)
    {
        // Capacity 0 and growth step 1 make the list grow by one slot per channel.
        gsChannels = new Array<LogChannel*>(0, 1);
    }
    return *gsChannels;
}

// Raised whenever the targets go away; a channel that found its target in an
// older generation looks again. Channels no list reaches any more forget theirs too.
int gsTargetGeneration = 0;

std::u16string FormatNarrow(const char* format, std::va_list arguments)
{
    std::va_list measure;
    va_copy(measure, arguments);
    // The first pass only measures and works on a copy of the arguments, since a va_list can be
    // walked only once.
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // An empty result and a formatting error both give the empty message.
    if (size <= 0)
    {
        return std::u16string();
    }
    // The extra byte is for the terminator that vsnprintf always writes.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    std::u16string wide;
    // Text that the narrow conversion rejects is read as UTF-8 instead.
    if (!System::NarrowToWide(text.c_str(), wide))
    {
        System::Utf8ToWide(text.c_str(), wide);
    }
    return wide;
}

}

LogChannel::LogChannel(const char* name, int threshold, const char* fileName, bool debuggerFlag,
    bool timestampFlag, bool wideFlag)
    : mThreshold(threshold),
      mIndex(0),
      mDebuggerFlag(debuggerFlag),
      mTimestampFlag(timestampFlag),
      mName(name),
      mFileName(fileName),
      mWideFlag(wideFlag)
{
    std::lock_guard<CriticalSection> lock(GetLock());
    Array<LogChannel*>& channels = Channels();
    // The index is the list's length before the append, so the first channel gets 0.
    mIndex = channels.GetQuantity();
    channels.Append(this);
}

LogChannel::~LogChannel()
{
    std::lock_guard<CriticalSection> lock(GetLock());
    if constexpr (UpdaterBuild)
    {
        delete gsChannels;
        gsChannels = nullptr;
    }
    else
    {
        Array<LogChannel*>& channels = Channels();
        // Only a slot that still holds this channel is cleared.
        if (mIndex < channels.GetQuantity() && channels[mIndex] == this)
        {
            channels[mIndex] = nullptr;
        }
    }
}

LogChannel& LogChannel::GetDefault()
{
    // Never deleted, so the channel stays usable during static destruction. Threshold 2 passes
    // levels 0 to 2.
    static LogChannel* sChannel = new LogChannel("default", 2);
    return *sChannel;
}

LogChannel& LogChannel::GetObjectSystem()
{
    // Threshold 0 lets only errors through.
    static LogChannel* sChannel = new LogChannel("objectsystem", 0);
    return *sChannel;
}

LogChannel& LogChannel::GetNet()
{
    // Threshold 1 lets errors and warnings through.
    static LogChannel* sChannel = new LogChannel("net", 1);
    return *sChannel;
}

CriticalSection& LogChannel::GetLock()
{
    static CriticalSection* sLock = new CriticalSection;
    return *sLock;
}

LogTarget* LogChannel::GetTarget() const
{
    // A target found before the last ForgetTargets counts as none.
    return mTargetGeneration == gsTargetGeneration ? mTarget : nullptr;
}

void LogChannel::ForgetTargets()
{
    ++gsTargetGeneration;
}

void LogChannel::PrintV(int level, const char* format, std::va_list arguments)
{
    // The check comes before the lock, so a filtered message costs neither the lock nor any
    // formatting.
    if (level > GetThreshold() || !format)
    {
        return;
    }
    std::lock_guard<CriticalSection> lock(GetLock());
    Write(level, FormatNarrow(format, arguments));
}

void LogChannel::PrintWideV(int level, const char16_t* format, std::va_list arguments)
{
    if (level > GetThreshold() || !format)
    {
        return;
    }
    std::lock_guard<CriticalSection> lock(GetLock());
    Write(level, System::FormatWideV(format, arguments));
}

void LogChannel::Write(int level, const std::u16string& message)
{
    // A target from an older generation is dropped without being used, since those targets have
    // gone away.
    if (mTargetGeneration != gsTargetGeneration)
    {
        mTarget = nullptr;
        mTargetGeneration = gsTargetGeneration;
    }
    if (!mTarget)
    {
        // A null result leaves mTarget null, so the next write tries again.
        mTarget = LogTarget::FindOrCreate(mFileName, mOpenFlag, mWideFlag);
    }
    if (mTarget)
    {
        mTarget->WriteLine(*this, level, message);
    }
}

void LogChannel::Error(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // Levels are 0 for error, 1 for warning, 2 for info and 3 for debug; a channel prints levels
    // up to its threshold.
    PrintV(0, format, arguments);
    va_end(arguments);
}

void LogChannel::Info(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    PrintV(2, format, arguments);
    va_end(arguments);
}

void LogChannel::Debug(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    PrintV(3, format, arguments);
    va_end(arguments);
}

void LogError(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // The free functions all write to the default channel.
    LogChannel::GetDefault().PrintV(0, format, arguments);
    va_end(arguments);
}

void LogErrorW(const char16_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LogChannel::GetDefault().PrintWideV(0, format, arguments);
    va_end(arguments);
}

void LogWarning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LogChannel::GetDefault().PrintV(1, format, arguments);
    va_end(arguments);
}

void LogInfo(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LogChannel::GetDefault().PrintV(2, format, arguments);
    va_end(arguments);
}

void LogInfoW(const char16_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LogChannel::GetDefault().PrintWideV(2, format, arguments);
    va_end(arguments);
}

void LogDebug(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    LogChannel::GetDefault().PrintV(3, format, arguments);
    va_end(arguments);
}

}
