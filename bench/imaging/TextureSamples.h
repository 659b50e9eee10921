#pragma once

#include "imaging/PixelImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ImagingBench
{

// A deterministic stone-like texture of the given size: several octaves of value
// noise in brown and grey tones; with alpha, a soft leafy mask.
Wm3::PixelImage MakeTexture(int width, int height, bool withAlpha);

// Encodes an image with the image library: a JPEG at the given quality or a PNG.
std::vector<std::uint8_t> EncodeJpeg(const Wm3::PixelImage& image, int quality);
std::vector<std::uint8_t> EncodePng(const Wm3::PixelImage& image);

std::vector<std::uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

}
