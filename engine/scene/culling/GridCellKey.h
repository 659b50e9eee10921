#pragma once

#include <cstdint>

namespace Wm3
{

// A cell of the ground grid: its index along world x and along world z. Hash
// containers spread it by its first word, the x index.
struct GridCellKey
{
    std::int32_t mX = 0;
    std::int32_t mZ = 0;

    bool operator==(const GridCellKey& other) const { return mX == other.mX && mZ == other.mZ; }
};

}
