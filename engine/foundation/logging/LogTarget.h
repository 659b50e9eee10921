#pragma once

#include "foundation/core/String.h"

#include <string>
#include <string_view>

namespace Wm3
{

class LogChannel;
struct UtcTime;

// Where log lines go. The program registers its targets at start-up; the first one
// is the default (channels without a file name write to it) and creates the
// targets for the other file names. The targets take no lock: every call arrives
// under the log lock.
class LogTarget
{
public:
    LogTarget(const String& name, bool wideFlag);
    LogTarget(const LogTarget&) = delete;
    LogTarget& operator=(const LogTarget&) = delete;
    virtual ~LogTarget();

    // A new target for another file name, or null.
    virtual LogTarget* Create(const String& fileName, bool openFlag, bool wideFlag) = 0;
    virtual void WriteNarrow(bool debuggerFlag, const char* text) = 0;
    virtual void WriteWide(bool debuggerFlag, std::u16string_view text) = 0;
    // Whether lines of the level are written here; every level by default.
    virtual bool AcceptsLevel(int /*level*/) const { return true; }

    const String& GetName() const { return mName; }
    bool IsWide() const { return mWideFlag; }
    // Set once a line of level 0 has passed through the target; never cleared.
    bool HasError() const { return mErrorFlag; }

    // Formats one line for the channel and writes it: with the channel's timestamp
    // flag "%04i%02i%02i%02i%02i%02i%03i(%3.3f)|%s|%s\r\n" (UTC date and time,
    // seconds since the first line, channel name, empty for "default", message),
    // else the message and CR LF. A narrow target receives the line as ASCII, with
    // '?' for every other character.
    void WriteLine(const LogChannel& channel, int level, std::u16string_view message);

    static std::u16string FormatLine(const UtcTime& time, double elapsedSeconds, std::u16string_view channelName,
        std::u16string_view message);

    // Appends a target to the global list, which owns it from then on.
    static void Register(LogTarget* target);
    // Without a name, the default target; else the registered target of that name,
    // or one the default target creates for it (null when there is none).
    static LogTarget* FindOrCreate(const String& fileName, bool openFlag, bool wideFlag);
    // Deletes every registered target and makes every channel forget its target.
    static void DeleteAll();

private:
    String mName;
    bool mWideFlag;
    bool mErrorFlag = false;
};

}
