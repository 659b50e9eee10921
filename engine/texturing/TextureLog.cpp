/*
 * The channel is made on the first call and never deleted.
 */
#include "texturing/TextureLog.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3
{

LogChannel& TextureLog()
{
    static LogChannel* sChannel = new LogChannel("texture", 2);
    return *sChannel;
}

}
