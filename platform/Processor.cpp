/*
 * Reads CPUID leaf 1 on x86 builds to report SSE; builds for other processors answer false.
 */
#include "platform/Processor.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace Platform
{

bool ProcessorHasSse()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    // Zero when the processor does not offer leaf 1.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
    {
        return false;
    }
    return (edx & (1u << 25)) != 0;
#else
    return false;
#endif
}

}
