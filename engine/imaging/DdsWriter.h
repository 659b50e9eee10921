#pragma once

#include "imaging/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Wm3
{

enum class DxtFormat
{
    Dxt1,
    Dxt5
};

// Writes a standard DDS file (FourCC "DXT1" or "DXT5", 4 x 4 blocks of 8 or 16
// bytes, every level of the chain after the 128-byte header) into memory. The
// blocks come from NVIDIA Texture Tools at its fastest quality: measured on real
// textures it scores better than its normal quality and, unlike that, never
// writes DXT1's three-colour mode, whose fourth colour decodes as transparent.
// Solid blocks, which it writes with equal end points, are rewritten losslessly
// with color0 > color1, so an opaque image never yields a three-colour block.
// The compressor keeps no shared state: writers, and the pieces of one, run on
// several threads without the image-library lock.
class DdsWriter
{
public:
    static constexpr std::size_t HeaderSize = 128;

    // DXT5 for an image that carries alpha, DXT1 for an opaque one.
    static DxtFormat ChooseFormat(const PixelImage& image);

    // Bytes of one compressed level.
    static std::size_t GetLevelSize(int width, int height, DxtFormat format);
    // The size of the chain's file; false with the reason when the chain is no
    // image's chain (levels of the wrong size, more of them than the top allows).
    [[nodiscard]] static bool LayOut(const std::vector<PixelImage>& chain, DxtFormat format, std::size_t& size,
        std::string& error);

    // Receives the file's bytes in file order, a piece at a time; the bytes are
    // its own to change (as a scrambler does) until it returns. False stops the
    // writing.
    using Sink = std::function<bool(std::uint8_t* bytes, std::size_t size)>;

    // Compresses the chain, top level first, each level (w >> i) x (h >> i) with
    // sides at least 1 (a full chain or its first levels), into a DDS file. Bands
    // of block rows are compressed on the worker pool and handed to the sink as
    // soon as every band before them is: only the bands compressed ahead of that
    // are held, never the file (DdsStream, which also takes a top level while it
    // is made). The bytes are the same on any number of threads.
    // False with the reason in error ("the file was not taken" once the sink
    // refused).
    [[nodiscard]] static bool Write(const std::vector<PixelImage>& chain, DxtFormat format, const Sink& sink,
        std::string& error);
    // The same into memory.
    [[nodiscard]] static bool Write(const std::vector<PixelImage>& chain, DxtFormat format, ImageBuffer& file,
        std::string& error);
};

}
