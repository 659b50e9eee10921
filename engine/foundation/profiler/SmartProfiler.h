#pragma once

#include "foundation/object/Object.h"

namespace Wm3
{

// The name of the profiling facility among the type records ("SmartProfiler").
// Only its type record exists: the profiler classes are plain classes.
class SmartProfiler : public Object
{
    WM3_DECLARE_RTTI;
};

}
