#pragma once

namespace TestSupport
{

// The process's peak resident memory so far, in kilobytes.
long PeakResidentKilobytes();

}
