/*
 * Caches the processor's SSE answer in a function-local static, so the query runs only once.
 */
#include "foundation/math/CpuFeatures.h"

#include "platform/Processor.h"

namespace Wm3
{

bool CpuHasSse()
{
    static const bool sHasSse = Platform::ProcessorHasSse();
    return sHasSse;
}

}
