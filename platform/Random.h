#pragma once

#include <cstddef>

namespace Platform
{

// Fills the buffer from the operating system's random source; false when it failed.
[[nodiscard]] bool FillRandomBytes(void* buffer, std::size_t byteCount);

}
