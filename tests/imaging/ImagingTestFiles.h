#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "imaging/DdsWriter.h"
#include "imaging/PixelImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ImagingTest
{

// The bytes of a file under tests/data/images.
std::vector<std::uint8_t> ReadImageFile(const std::string& relative);

// Decodes a file under tests/data/images, failing the test when it cannot.
Wm3::PixelImage DecodeImageFile(const std::string& relative);

// The DXT1 colour blocks of every level of a DDS file written by DdsWriter
// (8 bytes each for DXT1, the last 8 of every 16 for DXT5).
std::vector<const std::uint8_t*> ColourBlocks(const std::vector<std::uint8_t>& dds, Wm3::DxtFormat format);

// Decodes the DXT levels of a DDS file written by DdsWriter with the standard
// rules (5:6:5 widened by bit replication; the three-colour mode when colour 0
// <= colour 1, its fourth colour transparent black) into RGBA images.
std::vector<Wm3::PixelImage> DecodeDds(const std::vector<std::uint8_t>& dds, Wm3::DxtFormat format);

// A PNG or JPEG file of the image, written by the image library.
std::vector<std::uint8_t> EncodePng(const Wm3::PixelImage& image);
std::vector<std::uint8_t> EncodeJpeg(const Wm3::PixelImage& image);

// An image whose every byte is (x * 7 + y * 13 + channel * 50) modulo 256, so that
// any two pixels of a small image differ.
Wm3::PixelImage PatternImage(int width, int height, int channels);

// Runs Main::Initialize (class factories) in a temporary current directory, so
// that its report of objects made earlier stays out of the way.
void InitializeClasses();
// The first top-level object of an object file, loaded and linked; null when the
// file does not load.
Wm3::SmartPointer<Wm3::Object> LoadObject(const std::vector<char>& bytes);

// Peak signal-to-noise ratio of two images of one size and channel count.
double Psnr(const Wm3::PixelImage& a, const Wm3::PixelImage& b);

}
