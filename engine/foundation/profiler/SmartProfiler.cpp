#include "foundation/profiler/SmartProfiler.h"

namespace Wm3
{

// Registers the SmartProfiler type record, derived from Object.
WM3_IMPLEMENT_RTTI(SmartProfiler, Object, "SmartProfiler");

}
