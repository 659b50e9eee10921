/*
 * Reads the process's peak resident set size from getrusage; on Linux ru_maxrss is reported in
 * kilobytes.
 */
#include "support/PeakMemory.h"

#include <sys/resource.h>

namespace TestSupport
{

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}
