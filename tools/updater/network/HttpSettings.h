#pragma once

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
// does a reply whose body would pass the size cap; a chain of redirects longer
// than the cap ends with the last redirect's status.
class HttpSettings
{
public:
    // The settings of the process, at their defaults until changed.
    static HttpSettings& Get();

    // Takes "connecttimeout" and "silencetimeout" (seconds, above 0) from the
    // command line (the merged configuration); the others keep their values.
    void ReadOverrides(Wm3::CommandLine& commandLine);

    int mConnectTimeoutMs = 20000;
    int mSilenceTimeoutMs = 60000;
    int mMaxRedirects = 10;
    std::int64_t mMaxBodySize = std::int64_t(1) << 30;
};

}
