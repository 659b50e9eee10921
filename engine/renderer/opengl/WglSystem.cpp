#include "renderer/opengl/WglSystem.h"

#include "foundation/services/LogChannel.h"

namespace Wm3
{

int WglSystem::Run(int)
{
    LogError("WglSystem::Run: this build has no OpenGL renderer");
    return -1;
}

}
