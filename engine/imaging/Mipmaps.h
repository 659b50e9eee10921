#pragma once

#include "imaging/PixelImage.h"

#include <cstdint>
#include <vector>

namespace Wm3
{

// Mipmap levels of 8-bit images. Level i of a w x h image is (w >> i) x (h >> i),
// each side at least 1; a full chain ends with 1 x 1, for any size. The chain is
// built here rather than by ILU: DevIL 1.7.8's iluBuildMipmaps gets every size
// right but fills each level with every other pixel of the one above (no
// averaging, whatever the ILU filter), which aliases.
class Mipmaps
{
public:
    // Levels in a full chain: the index of the highest set bit of the larger
    // side, plus one.
    static int CountLevels(int width, int height);

    // The next level: every pixel is the exact area average (rounded) of the
    // source pixels it covers, so odd sides blend three source pixels with
    // weights in proportion to their overlap instead of dropping one. Bands of
    // rows are reduced on the worker pool.
    static PixelImage Reduce(const PixelImage& level);

    // The full chain from the given top level down to 1 x 1, top level first.
    static std::vector<PixelImage> BuildChain(PixelImage top);

    // The loader's halving for in-memory images: a (w >> 1) x (h >> 1) buffer,
    // each side at least 1, whose pixel (x, y) is the truncated mean of the
    // source pixels (2x, 2y), (2x, 2y + 1), (2x + 1, 2y + 1) and (2x + 1, 2y)
    // that lie inside the source; an odd last row or column is ignored.
    static std::vector<std::uint8_t> HalveImage(const std::uint8_t* pixels, int width, int height,
        int bytesPerPixel);
};

}
