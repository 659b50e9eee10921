/*
 * Parses a DDS file held in memory into an Image, either copying its compressed blocks or
 * expanding them to RGB or RGBA pixels. ParseDdsImage looks up the FourCC in a table of three
 * kinds. ReadChain checks the sides, mipmap count and data length against the buffer, and
 * CountLevelsToOmit picks how many top levels to skip. Each remaining level is then copied, or
 * handed to ExpandLevel, which runs the kind's block decoder over the 4 x 4 blocks. Both block
 * decoders build their colours with MakeColourPalette from the 5:6:5 end points.
 */
#include "imaging/DdsReader.h"

#include "foundation/core/Allocate.h"
#include "foundation/logging/LogChannel.h"
#include "imaging/Image.h"
#include "imaging/ImageLoader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace Wm3
{

namespace
{

// Bytes before level 0; the level data starts right after them.
constexpr std::size_t HeaderSize = 128;
constexpr std::uint32_t Magic = 0x20534444;

using BlockDecoder = void (*)(const std::uint8_t*, std::uint8_t* const[4]);

// What a FourCC stands for.
struct DxtKind
{
    // NUL-terminated so the string initializer fits; only the first four bytes are compared.
    char mFourCc[5];
    int mFormat;
    // Bytes per 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5.
    std::uint64_t mBlockBytes;
    // Image::NO_FORMAT when the reader cannot expand the kind.
    int mExpandedFormat;
    // Null for the kind that cannot be expanded; ParseDdsImage does not expand it.
    BlockDecoder mDecoder;
};

// A FourCC missing from this table makes ParseDdsImage refuse the file.
const DxtKind Kinds[] = {
    {"DXT1", Image::DXT1, 8, Image::RGB888, DecodeDxt1Block},
    {"DXT3", Image::DXT3, 16, Image::NO_FORMAT, nullptr},
    {"DXT5", Image::DXT5, 16, Image::RGBA8888, DecodeDxt5Block},
};

// Header words are little-endian.
std::uint32_t ReadWord(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16)
        | (std::uint32_t(bytes[3]) << 24);
}

const DxtKind* FindKind(const std::uint8_t* fourCc)
{
    for (const DxtKind& kind : Kinds)
    {
        if (std::memcmp(kind.mFourCc, fourCc, 4) == 0)
        {
            return &kind;
        }
    }
    return nullptr;
}

// Bytes of level i of a width x height chain: whole blocks, at least one.
std::uint64_t GetLevelSize(int width, int height, int level, std::uint64_t blockBytes)
{
    const std::uint64_t levelWidth = std::uint64_t(std::max(width >> level, 1));
    const std::uint64_t levelHeight = std::uint64_t(std::max(height >> level, 1));
    // Example: level 3 of a 100 x 60 chain is 12 x 7 pixels, so 3 x 2 blocks, which is 48 bytes of
    // DXT1.
    return (levelWidth + 3) / 4 * ((levelHeight + 3) / 4) * blockBytes;
}

void WidenColour(std::uint32_t colour, std::uint8_t* rgb)
{
    const std::uint32_t red = (colour >> 11) & 31;
    const std::uint32_t green = (colour >> 5) & 63;
    const std::uint32_t blue = colour & 31;
    // Bit replication copies the top bits into the low bits, so 31 widens to 255 and 0 stays 0.
    rgb[0] = std::uint8_t((red << 3) | (red >> 2));
    rgb[1] = std::uint8_t((green << 2) | (green >> 4));
    rgb[2] = std::uint8_t((blue << 3) | (blue >> 2));
}

// The four colours of an 8-byte colour block, RGB each; with threeColourMode
// false the four-colour rule holds whatever the order of the end points.
void MakeColourPalette(const std::uint8_t* block, bool threeColourMode, std::uint8_t palette[4][3])
{
    const std::uint32_t colour0 = std::uint32_t(block[0]) | (std::uint32_t(block[1]) << 8);
    const std::uint32_t colour1 = std::uint32_t(block[2]) | (std::uint32_t(block[3]) << 8);
    WidenColour(colour0, palette[0]);
    WidenColour(colour1, palette[1]);
    // Three-colour mode applies only when the caller allows it and colour 0 is not above colour 1,
    // so equal end points count as three-colour.
    const bool threeColours = threeColourMode && colour0 <= colour1;
    for (int c = 0; c < 3; ++c)
    {
        const int end0 = palette[0][c];
        const int end1 = palette[1][c];
        if (threeColours)
        {
            palette[2][c] = std::uint8_t((end0 + end1) / 2);
            palette[3][c] = 0;
        }
        else
        {
            // Thirds between the end points: end points 255 and 0 give entries 170 and 85.
            palette[2][c] = std::uint8_t((2 * end0 + end1) / 3);
            palette[3][c] = std::uint8_t((end0 + 2 * end1) / 3);
        }
    }
}

// Expands one level of blocks into width x height pixels. Blocks that reach
// past the right or bottom edge are decoded aside and cut.
void ExpandLevel(const std::uint8_t* blocks, int width, int height, const DxtKind& kind, std::uint8_t* pixels)
{
    // DXT1 expands to three bytes per pixel; DXT5 expands to four.
    const std::size_t pixelBytes = kind.mExpandedFormat == Image::RGB888 ? 3 : 4;
    const std::size_t rowBytes = std::size_t(width) * pixelBytes;
    // Scratch space for one whole block at up to four bytes per pixel, used for blocks that an
    // edge cuts.
    std::uint8_t edge[4 * 4 * 4];
    for (int top = 0; top < height; top += 4)
    {
        const int rows = std::min(height - top, 4);
        // The block pointer advances one block per column step, so blocks are consumed in file
        // order, one row of blocks after another.
        for (int left = 0; left < width; left += 4, blocks += kind.mBlockBytes)
        {
            const int columns = std::min(width - left, 4);
            std::uint8_t* const first = pixels + std::size_t(top) * rowBytes + std::size_t(left) * pixelBytes;
            if (rows == 4 && columns == 4)
            {
                std::uint8_t* const target[4] = {first, first + rowBytes, first + 2 * rowBytes, first + 3 * rowBytes};
                kind.mDecoder(blocks, target);
                continue;
            }
            // Edge block: decoded into packed scratch rows, then only the part inside the level is
            // copied. In a 6 x 6 level, the right-hand blocks keep 2 columns.
            std::uint8_t* const aside[4] = {edge, edge + 4 * pixelBytes, edge + 8 * pixelBytes, edge + 12 * pixelBytes};
            kind.mDecoder(blocks, aside);
            for (int row = 0; row < rows; ++row)
            {
                std::memcpy(first + std::size_t(row) * rowBytes, aside[row], std::size_t(columns) * pixelBytes);
            }
        }
    }
}

// The header's sides and chain, checked against the file.
struct Chain
{
    int mWidth = 0;
    int mHeight = 0;
    int mLevelCount = 0;
};

bool ReadChain(const std::uint8_t* bytes, std::size_t size, const DxtKind& kind, Chain& chain)
{
    const std::uint32_t height = ReadWord(bytes + 12);
    const std::uint32_t width = ReadWord(bytes + 16);
    const std::uint32_t count = ReadWord(bytes + 28);
    // Sides must be nonzero and fit an int, because the rest of the reader uses int sides.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
    {
        ImageLoader::GetLog().Error("DDS image size invalid (%u x %u)", width, height);
        return false;
    }
    chain.mWidth = int(width);
    chain.mHeight = int(height);
    // A chain holds at most bit_width(larger side) levels: 256 and 300 both allow 9.
    const int allowed = std::bit_width(std::max(width, height));
    if (count > std::uint32_t(allowed))
    {
        ImageLoader::GetLog().Error("DDS mipmap count invalid (%u for %u x %u)", count, width, height);
        return false;
    }
    // A count of 0 stands for one level.
    chain.mLevelCount = std::max(int(count), 1);
    // No overflow: with sides below 2^31 a whole chain holds less than 2^63 bytes.
    std::uint64_t needed = 0;
    for (int level = 0; level < chain.mLevelCount; ++level)
    {
        needed += GetLevelSize(chain.mWidth, chain.mHeight, level, kind.mBlockBytes);
    }
    // The caller has already checked that size is at least HeaderSize, so this subtraction cannot
    // wrap.
    if (needed > size - HeaderSize)
    {
        ImageLoader::GetLog().Error("DDS data shorter than its levels (%zu of %llu bytes)", size - HeaderSize,
            static_cast<unsigned long long>(needed));
        return false;
    }
    return true;
}

int CountLevelsToOmit(const Chain& chain, int maximumSize, int mipmapsToOmit)
{
    // A negative request counts as none.
    int omit = std::max(mipmapsToOmit, 0);
    const int largerSide = std::max(chain.mWidth, chain.mHeight);
    if (maximumSize > 0 && largerSide > maximumSize)
    {
        // Example: a larger side of 1024 with maximumSize 256 gives 1024 / 256 = 4, bit_width 3,
        // so 2 levels are omitted and the top becomes 256.
        omit = std::max(omit, int(std::bit_width(unsigned(largerSide / maximumSize))) - 1);
    }
    // The file's last level is always kept, so a one-level file omits nothing.
    return std::min(omit, chain.mLevelCount - 1);
}

}

bool ParseDdsImage(const std::uint8_t* bytes, std::size_t size, SmartPointer<Image>& image, bool keepCompressed,
    int maximumSize, int mipmapsToOmit)
{
    // Cleared first, so every early return leaves no image.
    image = nullptr;
    if (size < HeaderSize)
    {
        ImageLoader::GetLog().Error("DDS file smaller than header");
        return true;
    }
    if (ReadWord(bytes) != Magic)
    {
        ImageLoader::GetLog().Error("DDS header invalid");
    }
    // The kind must be known before ReadChain, which takes its block size from it.
    const DxtKind* kind = FindKind(bytes + 84);
    if (!kind)
    {
        ImageLoader::GetLog().Error("invalid DDS pixelformat");
        return false;
    }
    Chain chain;
    if (!ReadChain(bytes, size, *kind, chain))
    {
        return false;
    }
    // Checked after ReadChain, so a header that the data contradict is refused with false before
    // this true-without-image return.
    if (!keepCompressed && !kind->mDecoder)
    {
        ImageLoader::GetLog().Error("no expand strategy found");
        return true;
    }

    const int omit = CountLevelsToOmit(chain, maximumSize, mipmapsToOmit);
    const std::uint8_t* level = bytes + HeaderSize;
    // Omitted levels are stepped over with the full chain's sizes, since they lie in the file
    // ahead of the kept ones.
    for (int i = 0; i < omit; ++i)
    {
        level += GetLevelSize(chain.mWidth, chain.mHeight, i, kind->mBlockBytes);
    }
    // The new top is the file's level omit, so its sides are the original sides shifted by omit,
    // with at least 1.
    SmartPointer<Image> result = new Image(keepCompressed ? kind->mFormat : kind->mExpandedFormat,
        std::max(chain.mWidth >> omit, 1), std::max(chain.mHeight >> omit, 1), chain.mLevelCount - omit, "", true);
    for (int i = 0; i < result->GetLevelQuantity(); ++i)
    {
        // Level omit + i of the original chain has the same sides as level i of result.
        const std::size_t levelSize = GetLevelSize(chain.mWidth, chain.mHeight, omit + i, kind->mBlockBytes);
        // The buffer is sized by the Image's own byte count for level i in its format.
        unsigned char* buffer = static_cast<unsigned char*>(Allocate(std::size_t(result->GetLevelByteCount(i))));
        if (keepCompressed)
        {
            std::memcpy(buffer, level, levelSize);
        }
        else
        {
            ExpandLevel(level, result->GetWidth(i), result->GetHeight(i), *kind, buffer);
        }
        result->SetData(i, buffer);
        // ReadChain has already shown that every announced level lies inside the buffer.
        level += levelSize;
    }
    image = result;
    return true;
}

void DecodeDxt1Block(const std::uint8_t* block, std::uint8_t* const rows[4])
{
    std::uint8_t palette[4][3];
    MakeColourPalette(block, true, palette);
    for (int row = 0; row < 4; ++row)
    {
        // One index byte per row, two bits per texel, with the lowest bits for the leftmost texel.
        const std::uint32_t indices = block[4 + row];
        std::uint8_t* pixel = rows[row];
        for (int column = 0; column < 4; ++column, pixel += 3)
        {
            const std::uint8_t* colour = palette[(indices >> (2 * column)) & 3];
            pixel[0] = colour[0];
            pixel[1] = colour[1];
            pixel[2] = colour[2];
        }
    }
}

void DecodeDxt5Block(const std::uint8_t* block, std::uint8_t* const rows[4])
{
    const int alpha0 = block[0];
    const int alpha1 = block[1];
    std::uint8_t alphas[8] = {std::uint8_t(alpha0), std::uint8_t(alpha1)};
    if (alpha0 > alpha1)
    {
        // Eight-value mode fills six values in sevenths between the end points; alphas 255 and 0
        // give 218, 182, 145, 109, 72 and 36.
        for (int i = 1; i < 7; ++i)
        {
            alphas[i + 1] = std::uint8_t(((7 - i) * alpha0 + i * alpha1) / 7);
        }
    }
    else
    {
        // Six-value mode fills four values in fifths, then adds 0 and 255.
        for (int i = 1; i < 5; ++i)
        {
            alphas[i + 1] = std::uint8_t(((5 - i) * alpha0 + i * alpha1) / 5);
        }
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // 48 bits of 3-bit alpha indices, little-endian, one per texel in row order.
    std::uint64_t alphaIndices = 0;
    for (int i = 0; i < 6; ++i)
    {
        alphaIndices |= std::uint64_t(block[2 + i]) << (8 * i);
    }
    std::uint8_t palette[4][3];
    // DXT5 colour blocks always use four colours, whatever the order of the end points.
    MakeColourPalette(block + 8, false, palette);
    for (int row = 0; row < 4; ++row)
    {
        const std::uint32_t indices = block[12 + row];
        std::uint8_t* pixel = rows[row];
        // Shifting by three per texel keeps the current texel's index in the lowest three bits.
        for (int column = 0; column < 4; ++column, pixel += 4, alphaIndices >>= 3)
        {
            const std::uint8_t* colour = palette[(indices >> (2 * column)) & 3];
            pixel[0] = colour[0];
            pixel[1] = colour[1];
            pixel[2] = colour[2];
            pixel[3] = alphas[alphaIndices & 7];
        }
    }
}

}
