/*
 * Holds the process-wide support flag and optional test clock behind OcclusionQuerySupport's
 * static calls.
 */
#include "renderer/opengl/buffers/OcclusionQuerySupport.h"

#include "foundation/application/System.h"

namespace Wm3
{

namespace
{

bool gsSupported = true;
OcclusionQuerySupport::Clock gsClock = nullptr;

}

bool OcclusionQuerySupport::IsSupported()
{
    return gsSupported;
}

void OcclusionQuerySupport::SetUnsupported()
{
    gsSupported = false;
}

void OcclusionQuerySupport::SetClock(Clock clock)
{
    gsClock = clock;
}

void OcclusionQuerySupport::Reset()
{
    gsSupported = true;
    gsClock = nullptr;
}

double OcclusionQuerySupport::Now()
{
    // A null clock falls back to System::GetTime, so SetClock(nullptr) and Reset both restore it.
    return gsClock ? gsClock() : System::GetTime();
}

}
