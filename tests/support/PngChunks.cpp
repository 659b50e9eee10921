/*
 * Drops trailing IDAT chunks from a PNG. It walks the chunks after the 8-byte signature and
 * records where each IDAT begins. At IEND it joins the bytes before the chosen IDAT to IEND and
 * everything after it.
 */
#include "support/PngChunks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TestSupport
{

std::vector<std::uint8_t> WithoutLastImageData(const std::vector<std::uint8_t>& png, int count)
{
    std::vector<std::size_t> starts;
    std::size_t position = 8;
    while (position + 8 <= png.size())
    {
        // A chunk starts with a big-endian 4-byte length and a 4-byte type; length, type and the
        // 4-byte CRC make the 12 added to reach the next chunk.
        const std::uint32_t length = (std::uint32_t(png[position]) << 24) | (std::uint32_t(png[position + 1]) << 16)
            | (std::uint32_t(png[position + 2]) << 8) | std::uint32_t(png[position + 3]);
        if (std::memcmp(png.data() + position + 4, "IDAT", 4) == 0)
        {
            starts.push_back(position);
        }
        if (std::memcmp(png.data() + position + 4, "IEND", 4) == 0)
        {
            EXPECT_GT(starts.size(), std::size_t(count)) << "too few image data chunks";
            // For example, with IDAT chunks at 33, 8237 and 16441 and a count of 2, the cut is at
            // 8237, so only the first IDAT survives; with too few chunks the cut falls at IEND and
            // nothing is dropped.
            const std::size_t cut = starts.size() > std::size_t(count) ? starts[starts.size() - std::size_t(count)]
                                                                      : position;
            std::vector<std::uint8_t> result(png.begin(), png.begin() + std::ptrdiff_t(cut));
            result.insert(result.end(), png.begin() + std::ptrdiff_t(position), png.end());
            return result;
        }
        position += 12 + length;
    }
    ADD_FAILURE() << "no IEND chunk";
    return png;
}

}
