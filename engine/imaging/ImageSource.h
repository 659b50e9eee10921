#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Wm3
{

enum class ImageFileType
{
    Png,
    Jpeg
};

// What the header of an accepted source says.
struct ImageSourceInfo
{
    ImageFileType mType = ImageFileType::Png;
    int mWidth = 0;
    int mHeight = 0;
    // Colour components of a JPEG (1 grey, 3 colour, 4 CMYK); 0 for a PNG.
    int mComponents = 0;
    // Bytes per pixel that decoding holds at its peak: the image library's
    // pixels and, where they are not in the decoded image's layout already, the
    // decoded image's.
    int mDecodeBytesPerPixel = 0;
    // Channels of the decoded image (ImageDecoder): 1, 3 or 4.
    int mChannels = 0;
};

// Checks a source file's bytes before the image library sees them. The image
// library guesses formats and follows lengths it never checks: bytes of another
// format under a ".png" or ".jpg" name, or a chunk length running past the end,
// can make it allocate without bound, crash or hang. So only PNG and JPEG are
// accepted, chosen by their magic bytes; every PNG chunk and JPEG segment must
// lie inside the file, the file must reach its end marker (IEND, EOI), and both
// sides of the image must be between 1 and the maximum.
class ImageSource
{
public:
    static constexpr int MaximumSide = 16384;

    // Whether the bytes begin as a PNG or a JPEG file does.
    static bool HasSignature(const std::uint8_t* bytes, std::size_t size);
    // True when the bytes are an acceptable PNG or JPEG; otherwise false with the
    // reason in error.
    [[nodiscard]] static bool Inspect(const std::uint8_t* bytes, std::size_t size, ImageSourceInfo& info,
        std::string& error, int maximumSide = MaximumSide);
    // The pixels a PNG's or JPEG's header declares, from as much of the file's
    // start as is given; 0 when those bytes do not show them, or a side is not
    // between 1 and the maximum. It checks nothing else: for planning only.
    static std::size_t PeekPixels(const std::uint8_t* bytes, std::size_t size);

private:
    [[nodiscard]] static bool InspectPng(const std::uint8_t* bytes, std::size_t size, ImageSourceInfo& info,
        std::string& error, int maximumSide);
    [[nodiscard]] static bool InspectJpeg(const std::uint8_t* bytes, std::size_t size, ImageSourceInfo& info,
        std::string& error, int maximumSide);
};

}
