/*
 * Makes the channel on the first call and never deletes it, so the returned reference stays valid.
 */
#include "game/ads/VuroGeneralLog.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3
{

LogChannel& VuroGeneralLog()
{
    static LogChannel* sChannel = new LogChannel("vurogeneral", 0);
    return *sChannel;
}

}
