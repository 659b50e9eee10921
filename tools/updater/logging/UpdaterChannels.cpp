/*
 * Creates the "net" channel on the first call and never deletes it, so all callers share one.
 */
#include "updater/logging/UpdaterChannels.h"

#include "foundation/services/LogChannel.h"

namespace Updater
{

Wm3::LogChannel& NetLog()
{
    static Wm3::LogChannel* sChannel = new Wm3::LogChannel("net", 1);
    return *sChannel;
}

}
