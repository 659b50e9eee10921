#include "updater/network/HttpSettings.h"

#include "foundation/application/CommandLine.h"

namespace Updater
{

HttpSettings& HttpSettings::Get()
{
    static HttpSettings* sSettings = new HttpSettings;
    return *sSettings;
}

void HttpSettings::ReadOverrides(Wm3::CommandLine& commandLine)
{
    int seconds = 0;
    if (commandLine.GetIntOption("connecttimeout", seconds) > 0 && seconds > 0 && seconds <= 3600)
    {
        mConnectTimeoutMs = seconds * 1000;
    }
    seconds = 0;
    if (commandLine.GetIntOption("silencetimeout", seconds) > 0 && seconds > 0 && seconds <= 3600)
    {
        mSilenceTimeoutMs = seconds * 1000;
    }
}

}
