/*
 * Builds and inspects little-endian DDS files for the tests. MakeDds writes a 128-byte header
 * (height at 12, width at 16, level count at 28, FourCC at 84), then appends each level filled
 * with its own level number. DdsLevelOffsets walks the same level sizes from byte 128, so both
 * agree on layout.
 */
#include "DdsTestFiles.h"

#include <algorithm>
#include <string>

namespace ImagingTest
{

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return std::uint32_t(bytes.at(offset)) | (std::uint32_t(bytes.at(offset + 1)) << 8)
        | (std::uint32_t(bytes.at(offset + 2)) << 16) | (std::uint32_t(bytes.at(offset + 3)) << 24);
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes.at(offset + std::size_t(i)) = std::uint8_t(value >> (8 * i));
    }
}

std::size_t DdsLevelSize(int width, int height, int level, int blockBytes)
{
    const std::size_t w = std::size_t(std::max(width >> level, 1));
    const std::size_t h = std::size_t(std::max(height >> level, 1));
    // Each side rounds up to whole 4 x 4 blocks: 37 x 21 at level 2 is 9 x 5, so 3 x 2 blocks of 8
    // bytes give 48.
    return (w + 3) / 4 * ((h + 3) / 4) * std::size_t(blockBytes);
}

int DdsBlockBytes(const std::vector<std::uint8_t>& dds)
{
    // Any FourCC other than DXT1 counts as 16-byte blocks.
    return std::string(dds.begin() + 84, dds.begin() + 88) == "DXT1" ? 8 : 16;
}

std::vector<std::size_t> DdsLevelOffsets(const std::vector<std::uint8_t>& dds)
{
    std::vector<std::size_t> offsets{128};
    // A count of 0 still yields one level.
    for (int level = 0; level + 1 < std::max(int(Word(dds, 28)), 1); ++level)
    {
        offsets.push_back(offsets.back() + DdsLevelSize(int(Word(dds, 16)), int(Word(dds, 12)), level, DdsBlockBytes(dds)));
    }
    return offsets;
}

std::vector<std::uint8_t> MakeDds(const char* fourCc, int width, int height, int count)
{
    std::vector<std::uint8_t> dds(128);
    PutWord(dds, 0, 0x20534444);
    PutWord(dds, 4, 124);
    PutWord(dds, 12, std::uint32_t(height));
    PutWord(dds, 16, std::uint32_t(width));
    PutWord(dds, 28, std::uint32_t(count));
    std::copy(fourCc, fourCc + 4, dds.begin() + 84);
    for (int level = 0; level < std::max(count, 1); ++level)
    {
        // Filling with the level number lets tests tell which file level an image level came from.
        dds.resize(dds.size() + DdsLevelSize(width, height, level, DdsBlockBytes(dds)), std::uint8_t(level));
    }
    return dds;
}

std::vector<std::uint8_t> LevelBytes(const Wm3::Image& image, int level)
{
    const std::uint8_t* data = image.GetData(level);
    return std::vector<std::uint8_t>(data, data + image.GetLevelByteCount(level));
}

}
