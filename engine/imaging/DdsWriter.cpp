/*
 * Implements the DDS writer's sizing and its two Write entry points. LayOut checks that the chain
 * is a top image followed by levels that halve down to sides of at least 1, and adds the header to
 * each level's block bytes; both Write overloads call it first. The sink overload hands the
 * compression to a DdsStream. The memory overload allocates the whole file at the size LayOut
 * computed and copies each piece the sink receives into it in order.
 */
#include "imaging/DdsWriter.h"

#include "imaging/DdsStream.h"
#include "imaging/Mipmaps.h"

#include <algorithm>
#include <cstring>

namespace Wm3
{

DxtFormat DdsWriter::ChooseFormat(const PixelImage& image)
{
    return image.HasAlpha() ? DxtFormat::Dxt5 : DxtFormat::Dxt1;
}

std::size_t DdsWriter::GetLevelSize(int width, int height, DxtFormat format)
{
    // Blocks are 4 x 4, rounded up, with at least one per side: a 5 x 3 level has 2 x 1 = 2
    // blocks, which is 16 bytes in DXT1 and 32 in DXT5.
    std::size_t blocks = std::size_t(std::max(1, (width + 3) / 4)) * std::size_t(std::max(1, (height + 3) / 4));
    return blocks * (format == DxtFormat::Dxt1 ? 8 : 16);
}

bool DdsWriter::LayOut(const std::vector<PixelImage>& chain, DxtFormat format, std::size_t& size, std::string& error)
{
    if (chain.empty() || chain[0].mWidth <= 0 || chain[0].mHeight <= 0)
    {
        error = "no image to compress";
        return false;
    }
    const int width = chain[0].mWidth;
    const int height = chain[0].mHeight;
    const int levelCount = int(chain.size());
    if (levelCount > Mipmaps::CountLevels(width, height))
    {
        error = "more mipmap levels than the image size allows";
        return false;
    }
    size = HeaderSize;
    for (int i = 0; i < levelCount; ++i)
    {
        const PixelImage& level = chain[std::size_t(i)];
        // Level i must be the top's sides shifted right by i and clamped to 1 (a 10 x 3 top gives
        // 5 x 1, then 2 x 1), and its pixel buffer must hold exactly width x height x channels
        // bytes.
        if (level.mWidth != std::max(1, width >> i) || level.mHeight != std::max(1, height >> i)
            || level.mPixels.size() != level.GetPixelCount() * std::size_t(level.mChannels))
        {
            error = "mipmap level " + std::to_string(i) + " has the wrong size";
            return false;
        }
        size += GetLevelSize(level.mWidth, level.mHeight, format);
    }
    return true;
}


bool DdsWriter::Write(const std::vector<PixelImage>& chain, DxtFormat format, const Sink& sink, std::string& error)
{
    std::size_t size = 0;
    if (!LayOut(chain, format, size, error))
    {
        return false;
    }
    DdsStream stream(chain[0].mWidth, chain[0].mHeight, int(chain.size()), format, sink);
    return stream.Finish(chain, error);
}

bool DdsWriter::Write(const std::vector<PixelImage>& chain, DxtFormat format, ImageBuffer& file, std::string& error)
{
    std::size_t size = 0;
    if (!LayOut(chain, format, size, error))
    {
        return false;
    }
    // The buffer is sized once from LayOut, so the sink's copies never grow it; written advances
    // by each piece in file order.
    ImageBuffer result(size);
    std::size_t written = 0;
    const bool compressed = Write(chain, format, [&](std::uint8_t* bytes, std::size_t count) {
        std::memcpy(result.data() + written, bytes, count);
        written += count;
        return true;
    }, error);
    if (compressed)
    {
        // On failure file is left as it was.
        file = std::move(result);
    }
    return compressed;
}

}
