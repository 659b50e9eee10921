#pragma once

#include <cstddef>

namespace Wm3
{

// The engine's one allocation entry point over the C heap; blocks go back with
// std::free. Never returns null: running out of memory ends the process.
[[nodiscard]] void* Allocate(std::size_t byteCount);

}
