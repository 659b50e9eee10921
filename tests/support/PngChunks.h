#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport
{

// The PNG file without its last count image data chunks (every other chunk
// kept whole): a file whose image data ends before its rows do, though every
// chunk is sound.
std::vector<std::uint8_t> WithoutLastImageData(const std::vector<std::uint8_t>& png, int count);

}
