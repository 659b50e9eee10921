#pragma once

namespace Wm3
{

// Whether the processor has SSE, which the vectorised code paths need; asked of
// the processor once.
bool CpuHasSse();

}
