// Checks DDS files as a reader outside the engine sees them, for acceptance.sh:
// the header (FourCC DXT1 or DXT5, a full mip chain, the exact file size), DXT1
// blocks that decode with transparent texels, and a load through the image
// library with every level's size. Each mip level decoded by the image library
// is compared with the 2 x 2 average of the level above it (PSNR over red, green,
// blue and alpha), the lowest figure over the levels of 4 x 4 texels and more is
// printed; a broken or flipped chain shows as a low figure.
//
// Usage: dds_check [-v] FILE.dds...   (-v: every level's PSNR on a line of its own)
// Prints one line per file: path, "ok" or "FAIL", FourCC, width, height, header
// levels, image-library levels, lowest mip PSNR, transparent DXT1 texels and the
// reasons for a failure. Exit code 1 when any file failed.
#include <IL/il.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8
        | std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

int FullChainLength(int width, int height)
{
    int levels = 1;
    while (width > 1 || height > 1)
    {
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++levels;
    }
    return levels;
}

std::size_t LevelSize(int width, int height, int blockBytes)
{
    return std::size_t(std::max(1, (width + 3) / 4)) * std::size_t(std::max(1, (height + 3) / 4))
        * std::size_t(blockBytes);
}

// Texels of DXT1 blocks in the three-colour mode (colour 0 <= colour 1) whose
// index is 3: they decode as transparent black.
long CountTransparentTexels(const std::vector<std::uint8_t>& bytes, std::size_t end)
{
    long count = 0;
    for (std::size_t offset = 128; offset + 8 <= end; offset += 8)
    {
        const std::uint32_t colours = Read32(bytes, offset);
        if ((colours & 0xFFFF) > (colours >> 16))
        {
            continue;
        }
        const std::uint32_t indices = Read32(bytes, offset + 4);
        for (int texel = 0; texel < 16; ++texel)
        {
            count += ((indices >> (2 * texel)) & 3) == 3 ? 1 : 0;
        }
    }
    return count;
}

std::vector<std::uint8_t> LevelPixels(ILuint image, int level, int& width, int& height)
{
    ilBindImage(image);
    if (level > 0 && !ilActiveMipmap(ILuint(level)))
    {
        return {};
    }
    width = ilGetInteger(IL_IMAGE_WIDTH);
    height = ilGetInteger(IL_IMAGE_HEIGHT);
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    if (pixels.empty()
        || ilCopyPixels(0, 0, 0, ILuint(width), ILuint(height), 1, IL_RGBA, IL_UNSIGNED_BYTE, pixels.data()) == 0)
    {
        return {};
    }
    return pixels;
}

// PSNR of a level against the 2 x 2 average of the level above (edge texels of
// an odd side repeated).
double HalvingPsnr(const std::vector<std::uint8_t>& above, int aboveWidth, int aboveHeight,
    const std::vector<std::uint8_t>& level, int width, int height)
{
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const int x0 = std::min(2 * x, aboveWidth - 1);
            const int x1 = std::min(2 * x + 1, aboveWidth - 1);
            const int y0 = std::min(2 * y, aboveHeight - 1);
            const int y1 = std::min(2 * y + 1, aboveHeight - 1);
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int ax, int ay) { return double(above[(std::size_t(ay) * aboveWidth + ax) * 4 + c]); };
                const double expected = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) / 4.0;
                const double difference = expected - double(level[(std::size_t(y) * width + x) * 4 + c]);
                sum += difference * difference;
            }
        }
    }
    const double meanSquare = sum / (double(width) * double(height) * 4.0);
    return meanSquare <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

bool Check(const char* path, bool verbose)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string reasons;
    auto fail = [&](const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; };

    std::string fourCc = "-";
    int width = 0;
    int height = 0;
    int levels = 0;
    long transparent = 0;
    if (bytes.size() < 128 || Read32(bytes, 0) != 0x20534444 || Read32(bytes, 4) != 124 || Read32(bytes, 76) != 32)
    {
        fail("no DDS header");
    }
    else
    {
        const std::uint32_t flags = Read32(bytes, 8);
        height = int(Read32(bytes, 12));
        width = int(Read32(bytes, 16));
        levels = int(Read32(bytes, 28));
        fourCc = std::string(bytes.begin() + 84, bytes.begin() + 88);
        const std::uint32_t caps = Read32(bytes, 108);
        if ((flags & 0x1007) != 0x1007)
        {
            fail("header flags lack caps, size or pixel format");
        }
        if ((Read32(bytes, 80) & 0x4) == 0 || (fourCc != "DXT1" && fourCc != "DXT5"))
        {
            fail("pixel format is not FourCC DXT1 or DXT5");
        }
        if (width <= 0 || height <= 0)
        {
            fail("no size");
        }
        else
        {
            const int full = FullChainLength(width, height);
            if (levels != full || (flags & 0x20000) == 0)
            {
                fail("mip count " + std::to_string(levels) + " instead of " + std::to_string(full));
            }
            if ((caps & 0x1000) == 0 || (full > 1 && (caps & 0x400008) != 0x400008))
            {
                fail("caps lack texture, complex or mipmap");
            }
            const int blockBytes = fourCc == "DXT1" ? 8 : 16;
            std::size_t expected = 128;
            for (int level = 0; level < std::max(levels, 1); ++level)
            {
                expected += LevelSize(std::max(width >> level, 1), std::max(height >> level, 1), blockBytes);
            }
            if (bytes.size() != expected)
            {
                fail("file size " + std::to_string(bytes.size()) + " instead of " + std::to_string(expected));
            }
            if (fourCc == "DXT1")
            {
                transparent = CountTransparentTexels(bytes, std::min(bytes.size(), expected));
                if (transparent > 0)
                {
                    fail("DXT1 with transparent texels");
                }
            }
        }
    }

    int libraryLevels = -1;
    double lowestMipPsnr = 99.0;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    while (ilGetError() != IL_NO_ERROR)
    {
    }
    if (ilLoadL(IL_DDS, bytes.data(), ILuint(bytes.size())) != IL_TRUE)
    {
        fail("image library cannot load it");
    }
    else
    {
        libraryLevels = ilGetInteger(IL_NUM_MIPMAPS) + 1;
        if (libraryLevels != levels)
        {
            fail("image library sees " + std::to_string(libraryLevels) + " levels");
        }
        int aboveWidth = 0;
        int aboveHeight = 0;
        std::vector<std::uint8_t> above = LevelPixels(image, 0, aboveWidth, aboveHeight);
        if (aboveWidth != width || aboveHeight != height || above.empty())
        {
            fail("image library sees level 0 as " + std::to_string(aboveWidth) + "x" + std::to_string(aboveHeight));
        }
        for (int level = 1; level < libraryLevels && !above.empty(); ++level)
        {
            int levelWidth = 0;
            int levelHeight = 0;
            std::vector<std::uint8_t> pixels = LevelPixels(image, level, levelWidth, levelHeight);
            if (pixels.empty() || levelWidth != std::max(width >> level, 1)
                || levelHeight != std::max(height >> level, 1))
            {
                fail("image library cannot read level " + std::to_string(level) + " at its size");
                break;
            }
            const double psnr = HalvingPsnr(above, aboveWidth, aboveHeight, pixels, levelWidth, levelHeight);
            if (verbose)
            {
                std::printf("%s\tlevel %d\t%dx%d\t%.2f\n", path, level, levelWidth, levelHeight, psnr);
            }
            if (levelWidth >= 4 && levelHeight >= 4)
            {
                lowestMipPsnr = std::min(lowestMipPsnr, psnr);
            }
            above = std::move(pixels);
            aboveWidth = levelWidth;
            aboveHeight = levelHeight;
        }
    }
    ilDeleteImages(1, &image);

    std::printf("%s\t%s\t%s\t%d\t%d\t%d\t%d\t%.2f\t%ld\t%s\n", path, reasons.empty() ? "ok" : "FAIL", fourCc.c_str(),
        width, height, levels, libraryLevels, lowestMipPsnr, transparent, reasons.c_str());
    return reasons.empty();
}

}

int main(int argc, char** argv)
{
    const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
    const int first = verbose ? 2 : 1;
    if (argc <= first)
    {
        std::fprintf(stderr, "usage: dds_check [-v] FILE.dds...\n");
        return 2;
    }
    ilInit();
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    bool allPassed = true;
    for (int i = first; i < argc; ++i)
    {
        allPassed = Check(argv[i], verbose) && allPassed;
    }
    return allPassed ? 0 : 1;
}
