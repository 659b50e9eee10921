/*
 * Seed spreads one 32-bit seed over all five state words and then warms up. Next forms a 64-bit
 * sum whose high half becomes the new carry and whose low half is the output.
 */
#include "system/MotherOfAllGenerator.h"

namespace Wm3
{

MotherOfAllGenerator::MotherOfAllGenerator(std::uint32_t seed)
{
    Seed(seed);
}

void MotherOfAllGenerator::Seed(std::uint32_t seed)
{
    for (std::uint32_t& word : mX)
    {
        seed = seed * 29943829u - 1u;
        word = seed;
    }
    for (int i = 0; i < 19; ++i)
    {
        Next();
    }
}

std::uint32_t MotherOfAllGenerator::Next()
{
    std::uint64_t sum = 2111111111ull * mX[3] + 1492ull * mX[2] + 1776ull * mX[1] + 5115ull * mX[0] + mX[4];
    mX[3] = mX[2];
    mX[2] = mX[1];
    mX[1] = mX[0];
    mX[4] = static_cast<std::uint32_t>(sum >> 32);
    mX[0] = static_cast<std::uint32_t>(sum);
    return mX[0];
}

}
