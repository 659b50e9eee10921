#pragma once

namespace Platform
{

// Whether the processor identification (leaf 1, EDX bit 25) reports SSE; false on
// processors without that identification.
bool ProcessorHasSse();

}
