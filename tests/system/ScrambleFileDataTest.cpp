/*
 * Checks the path-keyed scrambler against a table of precomputed vectors and against a generator
 * seeded by hand. Helpers turn hex fields into bytes, read the key stream by scrambling zero bytes
 * through Scrambled, and rebuild that stream from MotherOfAllGenerator draws. Together these pin
 * down how the path becomes a seed and how draws become bytes. Further tests cover case and slash
 * folding, empty and negative sizes, and scrambling twice restoring the input.
 */
#include "system/ScrambleFileData.h"

#include "ScrambledBytes.h"
#include "foundation/core/String.h"
#include "support/TestData.h"
#include "system/MotherOfAllGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using SystemTest::Scrambled;
using Wm3::MotherOfAllGenerator;
using Wm3::ScrambleFileData;
using Wm3::String;

namespace
{

// Turns pairs of hex digits into bytes. "-" stands for an empty field, and an odd trailing digit
// is dropped because the loop needs two characters left, so "414" gives one byte.
std::string FromHex(const std::string& hex)
{
    if (hex == "-")
    {
        return {};
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The key stream: what scrambling zeros gives.
std::string KeyStream(const std::string& path, int size)
{
    return Scrambled(path, std::string(static_cast<std::size_t>(size), '\0'));
}

// The first draws of a generator seeded directly, as bytes in scrambling order.
std::string DrawnBytes(std::uint32_t seed, int size)
{
    MotherOfAllGenerator generator(seed);
    std::string bytes;
    while (static_cast<int>(bytes.size()) < size)
    {
        std::uint32_t draw = generator.Next();
        // Each draw gives up to four bytes, low byte first. For size 5 the first draw fills bytes
        // 0 to 3 and only the low byte of the second draw is used.
        for (int k = 0; k < 4 && static_cast<int>(bytes.size()) < size; ++k)
        {
            bytes += static_cast<char>(draw >> (8 * k));
        }
    }
    return bytes;
}

}

TEST(ScrambleFileDataTest, MatchesTheIndependentlyComputedVectors)
{
    std::ifstream file(TestSupport::DataPath("scrambler/vectors.txt"));
    ASSERT_TRUE(file) << "scrambler/vectors.txt";
    int vectors = 0;
    std::string line;
    while (std::getline(file, line))
    {
        // Blank lines and lines starting with '#' are skipped. Every other line must hold three
        // hex fields: path, plain bytes and scrambled bytes.
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        std::istringstream fields(line);
        std::string pathHex;
        std::string plainHex;
        std::string scrambledHex;
        ASSERT_TRUE(fields >> pathHex >> plainHex >> scrambledHex) << line;
        const std::string path = FromHex(pathHex);
        const std::string plain = FromHex(plainHex);
        const std::string scrambled = FromHex(scrambledHex);
        EXPECT_EQ(Scrambled(path, plain), scrambled) << line;
        // The same call descrambles.
        EXPECT_EQ(Scrambled(path, scrambled), plain) << line;
        ++vectors;
    }
    // Requiring at least ten vectors keeps an empty or truncated file from passing with no checks
    // made.
    EXPECT_GE(vectors, 10);
}

TEST(ScrambleFileDataTest, PathKeyIgnoresAsciiCaseAndSlashKind)
{
    const std::string key = KeyStream("textures/grass.png", 32);
    EXPECT_EQ(KeyStream("Textures\\Grass.PNG", 32), key);
    EXPECT_EQ(KeyStream("TEXTURES/GRASS.png", 32), key);
    // A leading "./" or a trailing space still changes the key, so folding covers only ASCII case
    // and slash kind.
    EXPECT_NE(KeyStream("./textures/grass.png", 32), key);
    EXPECT_NE(KeyStream("textures/grass.png ", 32), key);
    // Only A-Z fold: the Latin-1 letters 0xC4 and 0xE4 stay apart.
    EXPECT_NE(KeyStream("\xC4.png", 16), KeyStream("\xE4.png", 16));
}

TEST(ScrambleFileDataTest, PathBytesAreSignedInTheHash)
{
    // djb2 from 5381: "abc" gives 193485963, the empty path 5381, and 0xE4 adds -28.
    EXPECT_EQ(KeyStream("abc", 12), DrawnBytes(193485963u, 12));
    // Hashing "abc": 5381*33+97 = 177670, then *33+98 = 5863208, then *33+99 = 193485963. "ABC"
    // gives the same seed because letters fold before hashing.
    EXPECT_EQ(KeyStream("ABC", 12), DrawnBytes(193485963u, 12));
    EXPECT_EQ(KeyStream("", 12), DrawnBytes(5381u, 12));
    EXPECT_EQ(KeyStream("\xE4", 12), DrawnBytes(5381u * 33u - 28u, 12));
    // Treating 0xE4 as the unsigned 228 would give a different seed, so this inequality shows the
    // byte is taken as signed.
    EXPECT_NE(KeyStream("\xE4", 12), DrawnBytes(5381u * 33u + 228u, 12));
}

TEST(ScrambleFileDataTest, EachGroupOfFourBytesTakesOneDrawLowByteFirst)
{
    MotherOfAllGenerator generator(193485963u);
    const std::uint32_t first = generator.Next();
    const std::uint32_t second = generator.Next();
    const std::string key = KeyStream("abc", 5);
    ASSERT_EQ(key.size(), 5u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(static_cast<unsigned char>(key[k]), (first >> (8 * k)) & 0xFF) << k;
    }
    // The fifth byte starts the second draw at its low byte.
    EXPECT_EQ(static_cast<unsigned char>(key[4]), second & 0xFF);
    // Any size: whole draws in order, a short last group using its low bytes.
    for (int size = 1; size <= 9; ++size)
    {
        EXPECT_EQ(KeyStream("abc", size), DrawnBytes(193485963u, size)) << size;
    }
}

TEST(ScrambleFileDataTest, EmptyOrNegativeSizesChangeNothing)
{
    // Sizes of zero or below must leave the buffer untouched, and a null buffer with size zero
    // must be accepted.
    char bytes[4] = {1, 2, 3, 4};
    for (int size : {0, -1, -100})
    {
        ScrambleFileData(String("abc"), bytes, size);
        EXPECT_EQ(std::string(bytes, 4), std::string("\x01\x02\x03\x04", 4)) << size;
    }
    ScrambleFileData(String("abc"), nullptr, 0);
}

TEST(ScrambleFileDataTest, TwiceRestoresTheBytes)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
    {
        // Only the low byte of i * 7 lands in the char, so the 1000 bytes vary instead of
        // repeating.
        bytes += static_cast<char>(i * 7);
    }
    const std::string path = "levels\\Stadium\\Turf.DDS";
    const std::string once = Scrambled(path, bytes);
    // Checking that one pass changes the bytes rules out a scrambler that does nothing, which
    // would also pass the round trip.
    EXPECT_NE(once, bytes);
    EXPECT_EQ(Scrambled(path, once), bytes);
}
