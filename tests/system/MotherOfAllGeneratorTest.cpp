/*
 * Checks MotherOfAllGenerator against fixed first three draws for four seeds, the extremes 0 and
 * 0xFFFFFFFF among them, and that Seed restarts the sequence.
 */
#include "system/MotherOfAllGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>

using Wm3::MotherOfAllGenerator;

// Values from tests/data/scrambler/make_vectors.py.
TEST(MotherOfAllGeneratorTest, KnownDraws)
{
    struct Case { std::uint32_t seed; std::uint32_t draws[3]; };
    const Case cases[] = {
        {0u, {0x562C640Bu, 0x959407E5u, 0x56592FBAu}},
        {1u, {0xDAE16382u, 0x7F073001u, 0x9619EEEAu}},
        {0xFFFFFFFFu, {0xB1A15025u, 0x95403D79u, 0xAF91E519u}},
        // The seed of the path "abc".
        {193485963u, {0x02C2CCB3u, 0x298E735Au, 0xAF55ED66u}},
    };
    for (const Case& c : cases)
    {
        MotherOfAllGenerator generator(c.seed);
        for (std::uint32_t expected : c.draws)
        {
            EXPECT_EQ(generator.Next(), expected) << "seed " << c.seed;
        }
    }
}

TEST(MotherOfAllGeneratorTest, SeedStartsTheSequenceAgain)
{
    MotherOfAllGenerator generator(1u);
    generator.Next();
    generator.Next();
    generator.Seed(0u);
    // 0x562C640B is the first draw for seed 0 above, so reseeding drops the two draws already made
    // from seed 1.
    EXPECT_EQ(generator.Next(), 0x562C640Bu);
}
