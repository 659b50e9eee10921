#pragma once

#include <cstdint>

namespace Wm3
{

// The engine's linear congruential generator over one process-wide seed, 1 at
// start-up: seed = seed * 1103515245 + 12345 (mod 2^32), answering
// (seed >> 16) mod 32767, so 0 to 32766. The sequence is the same in every run.
int NextRandom();
// Sets the process-wide seed: the next value follows from it as from any other.
void SeedRandom(std::uint32_t seed);

}
