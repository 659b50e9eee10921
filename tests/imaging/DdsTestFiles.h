#pragma once

#include "imaging/Image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ImagingTest
{

// The 32-bit little-endian word at the offset.
std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset);

// Writes a 32-bit little-endian word at the offset.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

// Bytes of level i of a DDS chain in the standard layout: whole 4 x 4 blocks of
// the level's sides (width >> i, height >> i, at least 1).
std::size_t DdsLevelSize(int width, int height, int level, int blockBytes);

// 8 for a DDS file whose FourCC is "DXT1", else 16.
int DdsBlockBytes(const std::vector<std::uint8_t>& dds);

// Where each level of a DDS file starts, by its header's sides and mipmap count
// (0 counting as 1).
std::vector<std::size_t> DdsLevelOffsets(const std::vector<std::uint8_t>& dds);

// A DDS file of the FourCC, sides and mipmap count whose stored levels have every
// byte equal to the level's index.
std::vector<std::uint8_t> MakeDds(const char* fourCc, int width, int height, int count);

// The bytes of an image level, as many as the level holds.
std::vector<std::uint8_t> LevelBytes(const Wm3::Image& image, int level);

}
