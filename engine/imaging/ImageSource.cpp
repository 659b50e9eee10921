/*
 * Validates PNG and JPEG bytes by walking their chunks or segments and checking each length
 * against the file size before it is used. Inspect picks the walker by magic bytes. InspectPng and
 * InspectJpeg fill ImageSourceInfo from IHDR or the frame header, and they succeed only on
 * reaching the end marker after image data. The decode cost comes from the colour type or the
 * component count. PeekPixels is a lighter pass over a file's start that reads the declared sides
 * and checks nothing else.
 */
#include "imaging/ImageSource.h"

#include "imaging/ByteOrder.h"

#include <cstring>

namespace Wm3
{

namespace
{

const std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t ReadBigEndian16(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 8) | std::uint32_t(bytes[1]);
}

bool IsChunkTypeLetter(std::uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Bit depths PNG allows for each colour type.
bool IsValidPngFormat(std::uint8_t bitDepth, std::uint8_t colourType)
{
    // Colour types 1, 5 and above 6 fall to false, which also keeps PngDecodeBytesPerPixel's table
    // index in range.
    switch (colourType)
    {
    case 0:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

bool IsStartOfFrame(std::uint8_t marker)
{
    // C0 to CF except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsRestart(std::uint8_t marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

bool CheckSides(std::uint32_t width, std::uint32_t height, int maximumSide, std::string& error)
{
    if (width == 0 || height == 0)
    {
        error = "image has no pixels";
        return false;
    }
    if (width > std::uint32_t(maximumSide) || height > std::uint32_t(maximumSide))
    {
        error = "image too large (" + std::to_string(width) + "x" + std::to_string(height) + ", at most "
            + std::to_string(maximumSide) + " per side)";
        return false;
    }
    return true;
}

// The channels a PNG of the colour type decodes to: 8-bit grey, RGB or RGBA
// (RGBA also for grey with alpha, a transparent colour or palette entries).
int PngChannels(std::uint8_t colourType, bool transparency)
{
    // Colour type 0 without tRNS gives 1, and type 2 or 3 without tRNS gives 3. Type 4, type 6 or
    // any type with tRNS gives 4.
    return colourType == 0 && !transparency ? 1 : colourType == 2 && !transparency ? 3
        : colourType == 3 && !transparency ? 3 : 4;
}

// What decoding a PNG of the colour type and depth holds per pixel: the library
// keeps 16-bit samples and palette indices, which are then converted.
int PngDecodeBytesPerPixel(std::uint8_t colourType, std::uint8_t bitDepth, bool transparency)
{
    // Indexed by colour type; entries 1 and 5 are never read, since IsValidPngFormat rejected
    // those types. Depths below 8 count as one byte a sample.
    const int samples[7] = {1, 0, 3, 1, 2, 0, 4};
    // tRNS adds a byte to a non-palette image; a palette image still holds one index a pixel.
    const int library = samples[colourType] * (bitDepth == 16 ? 2 : 1) + (transparency && colourType != 3 ? 1 : 0);
    const int channels = PngChannels(colourType, transparency);
    // One buffer is counted only when the library's layout already is the decoded one. 8-bit RGBA
    // gives 4 and 4, so 4; 16-bit RGB gives 6 + 3 = 9; 8-bit palette with tRNS gives 1 + 4 = 5;
    // 8-bit grey with tRNS gives 2 + 4 = 6.
    return library == channels && colourType != 3 ? library : library + channels;
}

bool IsPng(const std::uint8_t* bytes, std::size_t size)
{
    return bytes && size >= sizeof(PngSignature) && std::memcmp(bytes, PngSignature, sizeof(PngSignature)) == 0;
}

bool IsJpeg(const std::uint8_t* bytes, std::size_t size)
{
    // SOI (FF D8) must be followed by the 0xFF of the next marker, so the JPEG walks start at
    // offset 2.
    return bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}

bool ImageSource::HasSignature(const std::uint8_t* bytes, std::size_t size)
{
    return IsPng(bytes, size) || IsJpeg(bytes, size);
}

std::size_t ImageSource::PeekPixels(const std::uint8_t* bytes, std::size_t size)
{
    // Sides outside 1..MaximumSide give 0 here whatever maximum Inspect is later given, the same
    // as an unreadable header.
    const auto pixels = [](std::uint32_t width, std::uint32_t height) {
        const bool inRange = width >= 1 && height >= 1 && width <= MaximumSide && height <= MaximumSide;
        return inRange ? std::size_t(width) * std::size_t(height) : 0;
    };
    if (IsPng(bytes, size))
    {
        // IHDR comes first: its length and type, then the sides.
        const bool header = size >= 24 && std::memcmp(bytes + 12, "IHDR", 4) == 0;
        return header ? pixels(ReadBigEndian32(bytes + 16), ReadBigEndian32(bytes + 20)) : 0;
    }
    if (!IsJpeg(bytes, size))
    {
        return 0;
    }
    // The segments after SOI up to the frame header, whose length comes before
    // the precision, the height and the width.
    std::size_t position = 2;
    // Each turn advances at least one byte, so the walk ends. A non-0xFF byte where a marker
    // should be, or fewer than 4 bytes left, gives 0.
    while (position + 4 <= size && bytes[position] == 0xFF)
    {
        const std::uint8_t marker = bytes[position + 1];
        if (marker == 0xFF)
        {
            ++position;
            continue;
        }
        if (IsStartOfFrame(marker))
        {
            // The frame header has its length at +2, precision at +4, height at +5 and width at
            // +7, so 9 bytes from the marker are needed; the width is passed first although the
            // file stores the height first.
            return position + 9 <= size ? pixels(ReadBigEndian16(bytes + position + 7),
                                              ReadBigEndian16(bytes + position + 5))
                                        : 0;
        }
        // A segment's length counts its own two bytes but not the marker's two.
        position += 2 + ReadBigEndian16(bytes + position + 2);
    }
    return 0;
}

bool ImageSource::Inspect(const std::uint8_t* bytes, std::size_t size, ImageSourceInfo& info, std::string& error,
    int maximumSide)
{
    if (IsPng(bytes, size))
    {
        return InspectPng(bytes, size, info, error, maximumSide);
    }
    if (IsJpeg(bytes, size))
    {
        return InspectJpeg(bytes, size, info, error, maximumSide);
    }
    error = "not a PNG or JPEG file";
    return false;
}

bool ImageSource::InspectPng(const std::uint8_t* bytes, std::size_t size, ImageSourceInfo& info, std::string& error,
    int maximumSide)
{
    bool sawHeader = false;
    bool sawData = false;
    bool transparency = false;
    std::uint8_t colourType = 0;
    std::uint8_t bitDepth = 0;
    // position stays at most size, because a chunk is skipped only after its 12 framing bytes and
    // its data were found inside the file, so the unsigned subtractions below never wrap.
    std::size_t position = sizeof(PngSignature);
    while (true)
    {
        if (size - position < 8)
        {
            error = "PNG file is truncated (no IEND chunk)";
            return false;
        }
        std::uint32_t length = ReadBigEndian32(bytes + position);
        const std::uint8_t* type = bytes + position + 4;
        // Length, type, data and CRC must all lie inside the file.
        if (length > 0x7FFFFFFFu || size - position - 8 < std::size_t(length) + 4)
        {
            error = "PNG chunk runs past the end of the file";
            return false;
        }
        if (!IsChunkTypeLetter(type[0]) || !IsChunkTypeLetter(type[1]) || !IsChunkTypeLetter(type[2])
            || !IsChunkTypeLetter(type[3]))
        {
            error = "PNG chunk type is invalid";
            return false;
        }
        const std::uint8_t* data = type + 4;
        if (!sawHeader)
        {
            // IHDR's 13 bytes are width, height, bit depth, colour type, compression, filter and
            // interlace.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
            {
                error = "PNG file does not start with its header";
                return false;
            }
            std::uint32_t width = ReadBigEndian32(data);
            std::uint32_t height = ReadBigEndian32(data + 4);
            if (!CheckSides(width, height, maximumSide, error))
            {
                return false;
            }
            // Compression and filter method must be 0, and interlace 0 or 1.
            if (!IsValidPngFormat(data[8], data[9]) || data[10] != 0 || data[11] != 0 || data[12] > 1)
            {
                error = "PNG header is invalid";
                return false;
            }
            info.mType = ImageFileType::Png;
            info.mWidth = int(width);
            info.mHeight = int(height);
            info.mComponents = 0;
            bitDepth = data[8];
            colourType = data[9];
            sawHeader = true;
        }
        else if (std::memcmp(type, "IDAT", 4) == 0)
        {
            sawData = true;
        }
        else if (std::memcmp(type, "tRNS", 4) == 0)
        {
            transparency = true;
        }
        else if (std::memcmp(type, "IEND", 4) == 0)
        {
            if (!sawData)
            {
                error = "PNG file has no image data";
                return false;
            }
            info.mDecodeBytesPerPixel = PngDecodeBytesPerPixel(colourType, bitDepth, transparency);
            info.mChannels = PngChannels(colourType, transparency);
            return true;
        }
        // Skips 4 length, 4 type and 4 CRC bytes around the data; a later IHDR, like any unknown
        // chunk, is skipped the same way.
        position += 12 + std::size_t(length);
    }
}

bool ImageSource::InspectJpeg(const std::uint8_t* bytes, std::size_t size, ImageSourceInfo& info, std::string& error,
    int maximumSide)
{
    bool sawFrame = false;
    bool sawScan = false;
    std::size_t position = 2;
    while (true)
    {
        // As in the JPEG library, stray bytes between segments are passed over,
        // and any number of 0xFF fill bytes may precede a marker.
        const void* markerStart = position < size ? std::memchr(bytes + position, 0xFF, size - position) : nullptr;
        if (!markerStart)
        {
            error = "JPEG file is truncated (no end marker)";
            return false;
        }
        position = std::size_t(static_cast<const std::uint8_t*>(markerStart) - bytes);
        while (position < size && bytes[position] == 0xFF)
        {
            ++position;
        }
        if (position >= size)
        {
            error = "JPEG file is truncated (no end marker)";
            return false;
        }
        std::uint8_t marker = bytes[position++];
        if (marker == 0xD9)
        {
            if (!sawScan)
            {
                error = "JPEG file has no image data";
                return false;
            }
            return true;
        }
        // A second SOI, or 0x00 (which only follows an 0xFF stuffed into scan data), cannot start
        // a segment.
        if (marker == 0xD8 || marker == 0x00)
        {
            error = "JPEG marker is invalid";
            return false;
        }
        if (IsRestart(marker) || marker == 0x01)
        {
            continue;
        }
        if (size - position < 2)
        {
            error = "JPEG segment runs past the end of the file";
            return false;
        }
        std::uint32_t length = ReadBigEndian16(bytes + position);
        // The length counts its own two bytes, so a length below 2 is malformed, and a length of 2
        // is an empty segment.
        if (length < 2 || size - position < length)
        {
            error = "JPEG segment runs past the end of the file";
            return false;
        }
        const std::uint8_t* data = bytes + position + 2;
        if (IsStartOfFrame(marker))
        {
            if (sawFrame)
            {
                error = "JPEG file has more than one frame";
                return false;
            }
            // length < 8 is tested first, so data[5], the last of the fixed bytes, lies inside the
            // segment. 8 + 3 per component covers the length, precision, sides and count, plus
            // each component's three bytes.
            if (length < 8 || length != 8 + 3 * std::uint32_t(data[5]))
            {
                error = "JPEG frame header is invalid";
                return false;
            }
            std::uint32_t height = ReadBigEndian16(data + 1);
            std::uint32_t width = ReadBigEndian16(data + 3);
            int components = data[5];
            if (!CheckSides(width, height, maximumSide, error))
            {
                return false;
            }
            if (data[0] != 8 || (components != 1 && components != 3 && components != 4))
            {
                error = "JPEG format not supported (" + std::to_string(data[0]) + " bits, "
                    + std::to_string(components) + " components)";
                return false;
            }
            info.mType = ImageFileType::Jpeg;
            info.mWidth = int(width);
            info.mHeight = int(height);
            info.mComponents = components;
            // CMYK is converted to RGB.
            info.mDecodeBytesPerPixel = components == 4 ? 7 : components;
            // A CMYK pixel takes the 4 bytes read plus the 3 RGB bytes written, hence 7; with 1 or
            // 3 components the decoded layout is the library's.
            info.mChannels = components == 4 ? 3 : components;
            sawFrame = true;
        }
        // Skips the segment, SOS header included; only after an SOS does entropy-coded data
        // follow.
        position += length;
        if (marker != 0xDA)
        {
            continue;
        }
        // Each scan of a file with several passes comes through here, and the tables between scans
        // are walked as ordinary segments.
        if (!sawFrame)
        {
            error = "JPEG scan comes before its frame header";
            return false;
        }
        sawScan = true;
        // Entropy-coded data runs to the next marker: 0xFF followed by a byte that
        // is neither a stuffed zero, a restart marker nor another fill byte.
        while (true)
        {
            const void* found = std::memchr(bytes + position, 0xFF, size - position);
            if (!found)
            {
                error = "JPEG file is truncated (no end marker)";
                return false;
            }
            position = std::size_t(static_cast<const std::uint8_t*>(found) - bytes);
            std::size_t next = position + 1;
            while (next < size && bytes[next] == 0xFF)
            {
                ++next;
            }
            if (next >= size)
            {
                error = "JPEG file is truncated (no end marker)";
                return false;
            }
            // FF 00 is a data byte and FF D3 a restart, so the scan goes on. In FF FF D9 the break
            // leaves position on the first FF, and the outer loop skips the fill and reads D9.
            if (bytes[next] != 0x00 && !IsRestart(bytes[next]))
            {
                break;
            }
            // next + 1 may equal size; memchr over zero bytes then finds nothing, and the file is
            // reported truncated.
            position = next + 1;
        }
    }
}

}
