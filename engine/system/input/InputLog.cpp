/*
 * Creates the input log channel on first use and keeps it for the whole process.
 */
#include "system/input/InputLog.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3
{

LogChannel& InputLog()
{
    static LogChannel* sChannel = new LogChannel("input", 0);
    return *sChannel;
}

}
