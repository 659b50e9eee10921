#pragma once

#include <cstdint>

namespace Wm3
{

// Marsaglia's multiply-with-carry "Mother of All" generator with the multipliers
// 2111111111, 1492, 1776 and 5115. It drives the path-keyed file scrambler, so its
// output is part of the scrambled file format and must never change.
class MotherOfAllGenerator
{
public:
    explicit MotherOfAllGenerator(std::uint32_t seed);

    // Fills the state from the seed with the congruential step s = s * 29943829 - 1,
    // then draws and drops 19 values.
    void Seed(std::uint32_t seed);
    std::uint32_t Next();

private:
    // mX[0] is the newest output, mX[4] the carry.
    std::uint32_t mX[5];
};

}
