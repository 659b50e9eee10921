/*
 * Resamples an image of 1 to 4 bytes a pixel to a new size by blending a 4 x 4 block of source
 * pixels for each target pixel. Each target pixel maps back to a source position, and the block
 * starts two pixels before it, clamped at 0. Each block pixel gets one of four fixed weights
 * according to its distance from that position, measured in thirds of the block. The weights are
 * normalised to sum to 1.
 */
#include "imaging/DownscaleFilter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Wm3
{

namespace
{

// Pixel positions inside the block and the class limits, in units of three
// source pixels.
const float BlockPositions[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
const float ClassLimits[3] = {0.33333334f, 0.6666667f, 1.0f};
const float ClassWeights[4] = {0.8f, 0.1f, 0.075f, 0.025f};

// Class 0 covers distances up to 1/3 and takes weight 0.8, class 1 up to 2/3 takes 0.1, class 2 up
// to 1 takes 0.075, and anything farther takes 0.025.
int DistanceClass(float distance)
{
    for (int i = 0; i < 3; ++i)
    {
        if (distance <= ClassLimits[i])
        {
            return i;
        }
    }
    // Up to 1.3333334 and everything farther.
    return 3;
}

}

std::vector<std::uint8_t> DownscaleFilter::Scale(const std::uint8_t* pixels, int width, int height,
    int bytesPerPixel, int newWidth, int newHeight)
{
    assert(width > 0 && height > 0 && bytesPerPixel >= 1 && bytesPerPixel <= 4);
    // Target sides below 1 become 1, and an unchanged size returns a plain copy.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    std::size_t stride = std::size_t(bytesPerPixel);
    if (newWidth == width && newHeight == height)
    {
        return std::vector<std::uint8_t>(pixels, pixels + std::size_t(width) * std::size_t(height) * stride);
    }

    // Halving 100 to 50 gives a scale of 0.5, so target x maps back to source 2x.
    const double scaleX = double(unsigned(newWidth)) / double(unsigned(width));
    const double scaleY = double(unsigned(newHeight)) / double(unsigned(height));
    std::vector<std::uint8_t> result(std::size_t(newWidth) * std::size_t(newHeight) * stride);
    for (int y = 0; y < newHeight; ++y)
    {
        const float fy = float(unsigned(y) / scaleY);
        // For x = 10 at scale 0.5, fx = 20, bx = 18 and tx = 2/3, so column 2 is nearest. At x =
        // 0, bx = 0 and tx = 0, so column 0 is nearest.
        const int by = std::max(int(fy) - 2, 0);
        const float ty = (fy - float(by)) * 0.33333334f;
        for (int x = 0; x < newWidth; ++x)
        {
            const float fx = float(unsigned(x) / scaleX);
            const int bx = std::max(int(fx) - 2, 0);
            const float tx = (fx - float(bx)) * 0.33333334f;

            float block[4][4][4] = {};
            float weights[4][4];
            for (int r = 0; r < 4; ++r)
            {
                for (int c = 0; c < 4; ++c)
                {
                    int sx = bx + c;
                    int sy = by + r;
                    // Block pixels past the right or bottom edge stay 0 but keep their weight in
                    // the sum.
                    if (sx < width && sy < height)
                    {
                        const std::uint8_t* source = pixels + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * stride;
                        for (std::size_t k = 0; k < stride; ++k)
                        {
                            block[r][c][k] = float(source[k]);
                        }
                    }
                    const float dx = BlockPositions[c] - tx;
                    const float dy = BlockPositions[r] - ty;
                    const float distance = float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
                    weights[r][c] = ClassWeights[DistanceClass(distance)];
                }
            }

            float sum = 0.0f;
            for (int c = 0; c < 4; ++c)
            {
                for (int r = 0; r < 4; ++r)
                {
                    sum += weights[r][c];
                }
            }
            // The sum is never zero, since every weight is at least 0.025.
            const float inverse = 1.0f / sum;
            float channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int r = 0; r < 4; ++r)
            {
                for (int c = 0; c < 4; ++c)
                {
                    const float factor = weights[r][c] * inverse;
                    // All four channels are summed, but those beyond the stride stay 0 from the
                    // block's zero start and are never written out.
                    for (int k = 0; k < 4; ++k)
                    {
                        const float product = factor * block[r][c][k];
                        channels[k] = channels[k] + product;
                    }
                }
            }

            std::uint8_t* target = result.data() + (std::size_t(y) * std::size_t(newWidth) + std::size_t(x)) * stride;
            for (std::size_t k = 0; k < stride; ++k)
            {
                // Values are capped at 255 and truncated toward zero; they cannot be negative,
                // since every input and weight is non-negative.
                target[k] = std::uint8_t(int(std::min(channels[k], 255.0f)) & 0xFF);
            }
        }
    }
    return result;
}

}
