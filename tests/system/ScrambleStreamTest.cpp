/*
 * Checks that ScrambleStream gives the same bytes as ScrambleFileData on the whole buffer when one
 * stream object is fed the file in consecutive pieces. This shows the stream keeps its place in
 * the key stream across Apply calls, including splits inside a four-byte group.
 */
#include "system/ScrambleStream.h"

#include "foundation/core/String.h"
#include "system/ScrambleFileData.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScrambleStreamTest, PiecesInOrderScrambleAsTheWholeFile)
{
    std::string whole(1000, '\0');
    for (std::size_t i = 0; i < whole.size(); ++i)
    {
        whole[i] = static_cast<char>(i * 7 + 3);
    }
    const Wm3::String path("Textures\\Grass.dds");
    std::string expected = whole;
    Wm3::ScrambleFileData(path, expected.data(), static_cast<int>(expected.size()));

    // Piece sizes 1, 2, 3, 5 and 7 end in the middle of a group, and 1000 passes the whole file in
    // one call.
    for (std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 333u, 1000u})
    {
        std::string pieces = whole;
        Wm3::ScrambleStream stream(path);
        for (std::size_t start = 0; start < pieces.size(); start += piece)
        {
            stream.Apply(pieces.data() + start, std::min(piece, pieces.size() - start));
        }
        EXPECT_EQ(pieces, expected) << piece;
    }
    std::string uneven = whole;
    Wm3::ScrambleStream stream(path);
    // Piece sizes cycle 1, 2, ..., 9, 1, ... because piece % 9 + 1 follows 9 with 1.
    for (std::size_t start = 0, piece = 1; start < uneven.size(); start += piece, piece = piece % 9 + 1)
    {
        stream.Apply(uneven.data() + start, std::min(piece, uneven.size() - start));
    }
    EXPECT_EQ(uneven, expected);
}
