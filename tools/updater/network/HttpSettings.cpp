/*
 * One process-wide set of HTTP limits, whose defaults some command-line options can replace within
 * fixed bounds.
 */
#include "updater/network/HttpSettings.h"

#include "foundation/application/CommandLine.h"

namespace Updater
{

HttpSettings& HttpSettings::Get()
{
    // Created on the first call and never deleted.
    static HttpSettings* sSettings = new HttpSettings;
    return *sSettings;
}

namespace
{

// The option's value times the scale, when it is given and lies within the bounds.
void ReadBounded(Wm3::CommandLine& commandLine, const char* name, int lowest, int highest, int scale, int& value)
{
    int given = 0;
    // A value out of range is ignored, not clamped: silencetimeout 30 gives 30000 ms, while 0 or
    // 4000 leaves the current value.
    if (commandLine.GetIntOption(name, given) > 0 && given >= lowest && given <= highest)
    {
        value = given * scale;
    }
}

}

void HttpSettings::ReadOverrides(Wm3::CommandLine& commandLine)
{
    ReadBounded(commandLine, "connecttimeout", 1, 3600, 1000, mConnectTimeoutMs);
    ReadBounded(commandLine, "silencetimeout", 1, 3600, 1000, mSilenceTimeoutMs);
    ReadBounded(commandLine, "lowspeedtime", 1, 3600, 1, mLowSpeedTime);
    ReadBounded(commandLine, "lowspeedlimit", 1, 1 << 20, 1, mLowSpeedLimit);
}

}
