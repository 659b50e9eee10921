/*
 * Keeps the global list of log targets and turns a channel's message into one written line.
 * Registration, lookup, creation and deletion take the log lock themselves, while WriteLine
 * expects to be called under it. The first registered target is the default, and FindOrCreate asks
 * it to create targets for other file names. DeleteAll ends every target after the channels have
 * forgotten them.
 */
#include "foundation/logging/LogTarget.h"

#include "foundation/core/Array.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "foundation/time/Timer.h"
#include "foundation/time/UtcTime.h"

#include <mutex>
#include <utility>

namespace Wm3
{

namespace
{

// The registered targets, the first being the default; built on first use and
// never destroyed.
Array<LogTarget*>& Targets()
{
    // Heap-allocated and never freed, so the list outlives every static destructor that might
    // still log.
    static Array<LogTarget*>* sTargets = new Array<LogTarget*>(0, 1);
    return *sTargets;
}

// Seconds since the first line: the sum of the engine timer's slot-0 laps.
double sElapsedSeconds = 0.0;

}

LogTarget::LogTarget(const String& name, bool wideFlag)
    : mName(name), mWideFlag(wideFlag)
{
}

LogTarget::~LogTarget() = default;

void LogTarget::WriteLine(const LogChannel& channel, int level, std::u16string_view message)
{
    // Set before the level filter, so a target whose AcceptsLevel rejects level 0 still reports
    // HasError.
    if (level == 0)
    {
        mErrorFlag = true;
    }
    if (!AcceptsLevel(level))
    {
        return;
    }
    std::u16string channelName;
    // The default channel is recognised by identity, not by name, and gets an empty name field;
    // any other channel's narrow name is widened.
    if (&channel != &LogChannel::GetDefault())
    {
        System::NarrowToWide(channel.GetName().GetText(), channelName);
    }
    // Advanced once per accepted line, whether or not it is timestamped, and shared by every
    // target.
    sElapsedSeconds += Timer::GetEngineTimer().GetLapTime(0);
    std::u16string line;
    if (channel.GetTimestampFlag())
    {
        line = FormatLine(UtcTime::Now(), sElapsedSeconds, channelName, message);
    }
    else
    {
        // Without a timestamp the line is just the message plus CR LF.
        line.assign(message);
        line += u"\r\n";
    }
    if (mWideFlag)
    {
        WriteWide(channel.GetDebuggerFlag(), line);
    }
    else
    {
        std::string ascii;
        // Characters outside ASCII become '?' before a narrow target sees the line.
        System::WideToAscii(line, ascii);
        WriteNarrow(channel.GetDebuggerFlag(), ascii.c_str());
    }
}

std::u16string LogTarget::FormatLine(const UtcTime& time, double elapsedSeconds, std::u16string_view channelName,
    std::u16string_view message)
{
    // Copied into owning strings because the views need not be null-terminated and %s reads up to
    // the terminator.
    const std::u16string channelText(channelName);
    const std::u16string messageText(message);
    return System::FormatWide(u"%04i%02i%02i%02i%02i%02i%03i(%3.3f)|%s|%s\r\n", time.mYear, time.mMonth, time.mDay,
        time.mHour, time.mMinute, time.mSecond, time.mMillisecond, elapsedSeconds, channelText.c_str(),
        messageText.c_str());
}

void LogTarget::Register(LogTarget* target)
{
    std::lock_guard<CriticalSection> lock(LogChannel::GetLock());
    Targets().Append(target);
}

LogTarget* LogTarget::FindOrCreate(const String& fileName, bool openFlag, bool wideFlag)
{
    std::lock_guard<CriticalSection> lock(LogChannel::GetLock());
    Array<LogTarget*>& targets = Targets();
    if (targets.GetQuantity() == 0)
    {
        return nullptr;
    }
    if (fileName.IsEmpty())
    {
        return targets[0];
    }
    // Starts at 1 because the default target is reached only through an empty name, never by
    // matching its name.
    for (int i = 1; i < targets.GetQuantity(); ++i)
    {
        if (targets[i]->GetName() == fileName)
        {
            return targets[i];
        }
    }
    // A created target is appended so that the next lookup of the name finds it. When Create
    // returns null, nothing is stored and later calls ask again.
    LogTarget* created = targets[0]->Create(fileName, openFlag, wideFlag);
    if (created)
    {
        targets.Append(created);
    }
    return created;
}

void LogTarget::DeleteAll()
{
    std::lock_guard<CriticalSection> lock(LogChannel::GetLock());
    // The channels forget the targets and the list is emptied before any target
    // ends: a target that logs as it ends finds none of them.
    const Array<LogTarget*> targets(std::move(Targets()));
    LogChannel::ForgetTargets();
    for (int i = 0; i < targets.GetQuantity(); ++i)
    {
        // Deleted in registration order, so the default target goes first.
        delete targets[i];
    }
}

}
