#include "renderer/opengl/RendererLog.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3
{

LogChannel& RendererLog()
{
    // Created once on first call and never deleted.
    static LogChannel* sChannel = new LogChannel("renderer", 0);
    return *sChannel;
}

}
