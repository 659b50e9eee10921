#include "renderer/opengl/RendererLog.h"

#include "foundation/services/LogChannel.h"

namespace Wm3
{

LogChannel& RendererLog()
{
    static LogChannel* sChannel = new LogChannel("renderer", 0);
    return *sChannel;
}

}
