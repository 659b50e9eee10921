/*
 * Makes deterministic test images and moves bytes between memory and disk for the imaging
 * benchmarks. MakeTexture sums six octaves of hashed value noise per pixel (Fractal over
 * ValueNoise over Lattice) with constant seeds, so equal arguments always give equal pixels.
 * EncodeJpeg and EncodePng both go through Encode, which initialises the image library and holds
 * its lock around the save.
 */
#include "TextureSamples.h"

#include "imaging/ImageLibraryLock.h"
#include "support/ImageLibraryImage.h"

#include <IL/il.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace ImagingBench
{

namespace
{

// Maps a lattice point to [0, 1] through the low 16 bits of the hash; unsigned wraparound is well
// defined, so negative coordinates hash like any others.
float Lattice(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float ValueNoise(float x, float y, std::uint32_t seed)
{
    int x0 = int(std::floor(x));
    int y0 = int(std::floor(y));
    float fx = x - float(x0);
    float fy = y - float(y0);
    // Smoothstep fade: 0.75 becomes 0.84375, and the slope is zero at both cell edges, so
    // neighbouring cells join without creases.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    float top = Lattice(x0, y0, seed) + (Lattice(x0 + 1, y0, seed) - Lattice(x0, y0, seed)) * fx;
    float bottom = Lattice(x0, y0 + 1, seed) + (Lattice(x0 + 1, y0 + 1, seed) - Lattice(x0, y0 + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

float Fractal(float x, float y, std::uint32_t seed)
{
    float sum = 0.0f;
    float amplitude = 0.5f;
    for (int octave = 0; octave < 6; ++octave)
    {
        // Amplitudes run from 1/2 to 1/64 and total 63/64, so the sum lies in [0, 0.984375]; each
        // octave gets its own seed.
        sum += amplitude * ValueNoise(x, y, seed + std::uint32_t(octave));
        x *= 2.0f;
        y *= 2.0f;
        amplitude *= 0.5f;
    }
    return sum;
}

std::uint8_t ToByte(float value)
{
    // Clamps before scaling, so out-of-range values saturate instead of wrapping; 0.5 rounds to
    // 128.
    return std::uint8_t(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
}

std::vector<std::uint8_t> Encode(const Wm3::PixelImage& image, ILenum type, int quality)
{
    Wm3::InitializeImageLibrary();
    Wm3::ImageLibraryLock lock;
    TestSupport::ImageLibraryImage pixels(image);
    ilSetInteger(IL_JPG_QUALITY, quality);
    std::vector<std::uint8_t> bytes(image.mPixels.size() * 2 + 65536);
    // ilSaveL writes the bound image into the fixed buffer and returns the byte count, or 0 on
    // failure; the resize trims the buffer to that count.
    ILuint written = ilSaveL(type, bytes.data(), ILuint(bytes.size()));
    bytes.resize(written);
    return bytes;
}

}

Wm3::PixelImage MakeTexture(int width, int height, bool withAlpha)
{
    Wm3::PixelImage image(width, height, withAlpha ? 4 : 3);
    // Sixteen base-octave cells span the width, e.g. scale 0.0625 for width 256; v uses the same
    // scale so cells stay square.
    const float scale = 16.0f / float(width);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float u = float(x) * scale;
            float v = float(y) * scale;
            float stone = Fractal(u, v, 1);
            float vein = std::fabs(Fractal(u * 0.5f, v * 0.5f, 9) - 0.5f) * 2.0f;
            float tint = Fractal(u * 0.25f, v * 0.25f, 17);
            float light = 0.35f + 0.6f * stone - 0.25f * (1.0f - vein) * (1.0f - vein);
            std::uint8_t* pixel = &image.mPixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(image.mChannels)];
            pixel[0] = ToByte(light * (0.85f + 0.3f * tint));
            pixel[1] = ToByte(light * (0.75f + 0.2f * tint));
            pixel[2] = ToByte(light * (0.6f + 0.1f * (1.0f - tint)));
            if (withAlpha)
            {
                // Steep ramp: noise at or below 0.42 is transparent and noise at or above about
                // 0.587 is opaque.
                pixel[3] = ToByte((Fractal(u * 2.0f, v * 2.0f, 33) - 0.42f) * 6.0f);
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> EncodeJpeg(const Wm3::PixelImage& image, int quality)
{
    return Encode(image, IL_JPG, quality);
}

std::vector<std::uint8_t> EncodePng(const Wm3::PixelImage& image)
{
    return Encode(image, IL_PNG, 0);
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    // A path that cannot be opened reads as an empty vector.
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

}
