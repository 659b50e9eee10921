#pragma once

#include <chrono>
#include <cstdint>

namespace Wm3
{
class CommandLine;
}

namespace Updater
{

// The limits of every HTTP transfer of the process. A connect (name lookup
// included) that takes longer than the connect time-out fails like a refused one;
// a transfer that receives nothing for the silence time-out ends without data, as
// does one whose body arrives at fewer than the low-speed limit's bytes a second
// over the low-speed time (headers that trickle in count as no bytes), one still
// running at the deadline and a reply whose body would pass the size cap; a chain
// of redirects longer than the cap ends with the last redirect's status. After
// the deadline no transfer starts.
class HttpSettings
{
public:
    // The settings of the process, at their defaults until changed.
    static HttpSettings& Get();

    // Takes "connecttimeout", "silencetimeout" and "lowspeedtime" (seconds, 1 to
    // 3600) and "lowspeedlimit" (bytes a second, 1 to 1048576) from the command
    // line (the merged configuration); the others keep their values.
    void ReadOverrides(Wm3::CommandLine& commandLine);
    // Whether the deadline has passed.
    bool IsPastDeadline() const { return std::chrono::steady_clock::now() >= mDeadline; }

    int mConnectTimeoutMs = 20000;
    int mSilenceTimeoutMs = 60000;
    int mLowSpeedLimit = 1024;
    int mLowSpeedTime = 60;
    int mMaxRedirects = 10;
    std::int64_t mMaxBodySize = std::int64_t(1) << 30;
    // None until an update sets one.
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::time_point::max();
};

}
