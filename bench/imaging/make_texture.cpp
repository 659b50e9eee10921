// Writes a PNG texture for the converter's benchmarks. Usage:
//   make_texture stone WIDTH HEIGHT [alpha] OUTPUT   the stone texture of the
//       imaging benchmark (value noise in brown and grey), with a leafy alpha
//   make_texture flat WIDTH HEIGHT [alpha] OUTPUT    one colour with a few bands,
//       which compresses to almost nothing: a very large image in a small file
#include "TextureSamples.h"

#include "imaging/ImageLibraryLock.h"
#include "support/ImageLibraryImage.h"

#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

Wm3::PixelImage MakeFlat(int width, int height, bool withAlpha)
{
    Wm3::PixelImage image = Wm3::PixelImage::Uninitialised(width, height, withAlpha ? 4 : 3);
    const std::size_t channels = std::size_t(image.mChannels);
    for (int y = 0; y < height; ++y)
    {
        const bool band = (y / 512) % 7 == 3;
        std::uint8_t* row = image.mPixels.data() + std::size_t(y) * std::size_t(width) * channels;
        for (std::size_t x = 0; x < std::size_t(width); ++x)
        {
            std::uint8_t* pixel = row + x * channels;
            pixel[0] = band ? 200 : 90;
            pixel[1] = band ? 120 : 110;
            pixel[2] = std::uint8_t(x * 255 / std::size_t(width));
            if (withAlpha)
            {
                pixel[3] = band ? 128 : 255;
            }
        }
    }
    return image;
}

}

int main(int argc, char** argv)
{
    const bool withAlpha = argc == 6 && std::strcmp(argv[4], "alpha") == 0;
    if (argc != (withAlpha ? 6 : 5) || (std::strcmp(argv[1], "stone") != 0 && std::strcmp(argv[1], "flat") != 0))
    {
        std::fprintf(stderr, "usage: make_texture stone|flat WIDTH HEIGHT [alpha] OUTPUT\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0)
    {
        std::fprintf(stderr, "make_texture: no such size %sx%s\n", argv[2], argv[3]);
        return 2;
    }
    const Wm3::PixelImage image = std::strcmp(argv[1], "stone") == 0
        ? ImagingBench::MakeTexture(width, height, withAlpha) : MakeFlat(width, height, withAlpha);
    Wm3::InitializeImageLibrary();
    Wm3::ImageLibraryLock lock;
    TestSupport::ImageLibraryImage pixels(image);
    ilEnable(IL_FILE_OVERWRITE);
    if (!ilSave(IL_PNG, argv[argc - 1]))
    {
        std::fprintf(stderr, "make_texture: could not write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
