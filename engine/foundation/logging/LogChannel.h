#pragma once

#include "foundation/core/String.h"
#include "foundation/application/System.h"

#include <atomic>
#include <cstdarg>
#include <string>

namespace Wm3
{

class LogTarget;

// A named log channel with a level threshold: 0 error, 1 warning, 2 info, 3 debug;
// a message passes when its level is at or below the threshold. Messages are
// formatted as narrow text and widened as Latin-1 when every byte above 127 is one
// of the German letters, as UTF-8 otherwise. A channel finds its log target at its
// first message that passes (and again at the next one while none exists); without
// a target the message is dropped. Every message that passes takes the one log
// lock for its formatting, lookup and writing, so lines never interleave.
//
// Channels are built on first use through accessor functions and never destroyed,
// so any static initializer may log:
//
//     LogChannel& RendererLog()
//     {
//         static LogChannel* sChannel = new LogChannel("renderer", 0);
//         return *sChannel;
//     }
class LogChannel
{
public:
    LogChannel(const char* name, int threshold, const char* fileName = nullptr, bool debuggerFlag = true,
        bool timestampFlag = true, bool wideFlag = true);
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;
    virtual ~LogChannel();

    // "default" (threshold 2), "objectsystem" (threshold 0) and "net" (threshold 1,
    // warnings and errors).
    static LogChannel& GetDefault();
    static LogChannel& GetObjectSystem();
    static LogChannel& GetNet();

    void PrintV(int level, const char* format, std::va_list arguments) __attribute__((format(printf, 3, 0)));
    void PrintWideV(int level, const char16_t* format, std::va_list arguments);
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const String& GetName() const { return mName; }
    const String& GetFileName() const { return mFileName; }
    int GetThreshold() const { return mThreshold.load(std::memory_order_relaxed); }
    void SetThreshold(int threshold) { mThreshold.store(threshold, std::memory_order_relaxed); }
    int GetIndex() const { return mIndex; }
    bool GetDebuggerFlag() const { return mDebuggerFlag; }
    bool GetTimestampFlag() const { return mTimestampFlag; }
    // The target the channel writes to; null before its first message and after the
    // targets went away.
    LogTarget* GetTarget() const;

    // Every channel forgets its target (the targets are going away); the next
    // message looks again. Call under the log lock.
    static void ForgetTargets();
    // The one log lock, built on first use and never destroyed.
    static CriticalSection& GetLock();

private:
    void Write(int level, const std::u16string& message);

    // Read without the lock, so that a message that does not pass costs no lock.
    std::atomic<int> mThreshold;
    int mIndex;
    bool mDebuggerFlag;
    bool mTimestampFlag;
    String mName;
    String mFileName;
    bool mOpenFlag = true;
    bool mWideFlag;
    LogTarget* mTarget = nullptr;
    int mTargetGeneration = 0;
};

// Messages on the default channel at levels 0 (error), 1, 2 and 3.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogErrorW(const char16_t* format, ...);
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfoW(const char16_t* format, ...);
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

}
