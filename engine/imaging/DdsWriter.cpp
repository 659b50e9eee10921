#include "imaging/DdsWriter.h"

#include "imaging/Mipmaps.h"

#include <nvtt/nvtt.h>

#include <algorithm>

namespace Wm3
{

namespace
{

// Header flags, capabilities and pixel-format flag of the DDS layout.
constexpr std::uint32_t DdsMagic = 0x20534444;
constexpr std::uint32_t DdsHeaderLength = 124;
constexpr std::uint32_t DdsPixelFormatLength = 32;
constexpr std::uint32_t FlagCaps = 0x1;
constexpr std::uint32_t FlagHeight = 0x2;
constexpr std::uint32_t FlagWidth = 0x4;
constexpr std::uint32_t FlagPixelFormat = 0x1000;
constexpr std::uint32_t FlagMipmapCount = 0x20000;
constexpr std::uint32_t FlagLinearSize = 0x80000;
constexpr std::uint32_t PixelFormatFourCc = 0x4;
constexpr std::uint32_t CapsComplex = 0x8;
constexpr std::uint32_t CapsTexture = 0x1000;
constexpr std::uint32_t CapsMipmap = 0x400000;

void PutLittleEndian32(std::uint8_t* target, std::uint32_t value)
{
    target[0] = std::uint8_t(value);
    target[1] = std::uint8_t(value >> 8);
    target[2] = std::uint8_t(value >> 16);
    target[3] = std::uint8_t(value >> 24);
}

std::uint32_t FourCc(const char* code)
{
    return std::uint32_t(std::uint8_t(code[0])) | (std::uint32_t(std::uint8_t(code[1])) << 8)
        | (std::uint32_t(std::uint8_t(code[2])) << 16) | (std::uint32_t(std::uint8_t(code[3])) << 24);
}

void WriteHeader(std::uint8_t* header, int width, int height, int levelCount, DxtFormat format)
{
    std::fill(header, header + DdsWriter::HeaderSize, std::uint8_t(0));
    PutLittleEndian32(header + 0, DdsMagic);
    PutLittleEndian32(header + 4, DdsHeaderLength);
    PutLittleEndian32(header + 8,
        FlagCaps | FlagHeight | FlagWidth | FlagPixelFormat | FlagMipmapCount | FlagLinearSize);
    PutLittleEndian32(header + 12, std::uint32_t(height));
    PutLittleEndian32(header + 16, std::uint32_t(width));
    PutLittleEndian32(header + 20, std::uint32_t(DdsWriter::GetLevelSize(width, height, format)));
    PutLittleEndian32(header + 28, std::uint32_t(levelCount));
    PutLittleEndian32(header + 76, DdsPixelFormatLength);
    PutLittleEndian32(header + 80, PixelFormatFourCc);
    PutLittleEndian32(header + 84, FourCc(format == DxtFormat::Dxt1 ? "DXT1" : "DXT5"));
    PutLittleEndian32(header + 108, CapsTexture | (levelCount > 1 ? CapsComplex | CapsMipmap : 0));
}

// Collects the compressor's blocks after the header.
class BlockCollector : public nvtt::OutputHandler, public nvtt::ErrorHandler
{
public:
    explicit BlockCollector(std::vector<std::uint8_t>& file) : mFile(file) {}

    void beginImage(int, int, int, int, int, int) override {}

    bool writeData(const void* data, int size) override
    {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
        mFile.insert(mFile.end(), bytes, bytes + size);
        return true;
    }

    void error(nvtt::Error error) override
    {
        if (mError.empty())
        {
            const char* text = nvtt::errorString(error);
            mError = text ? text : "unknown compressor error";
        }
    }

    const std::string& GetError() const { return mError; }

private:
    std::vector<std::uint8_t>& mFile;
    std::string mError;
};

// A DXT1 block whose end points are equal decodes in the three-colour mode; all
// of its texels have that one colour (index 3 too under the four-colour rule the
// engine's reader uses). Rewritten with color0 > color1 and every texel on the
// exact colour.
void MakeSolidBlocksFourColour(std::uint8_t* blocks, std::size_t size)
{
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8)
    {
        std::uint8_t* block = blocks + offset;
        std::uint32_t color0 = std::uint32_t(block[0]) | (std::uint32_t(block[1]) << 8);
        std::uint32_t color1 = std::uint32_t(block[2]) | (std::uint32_t(block[3]) << 8);
        if (color0 != color1)
        {
            continue;
        }
        std::uint32_t indices = 0;
        if (color0 == 0)
        {
            // Black is the smaller end point, index 1, under a barely blue color0.
            color0 = 1;
            indices = 0x55555555;
        }
        else
        {
            color1 = color0 - 1;
        }
        PutLittleEndian32(block, color0 | (color1 << 16));
        PutLittleEndian32(block + 4, indices);
    }
}

}

DxtFormat DdsWriter::ChooseFormat(const PixelImage& image)
{
    return image.HasAlpha() ? DxtFormat::Dxt5 : DxtFormat::Dxt1;
}

std::size_t DdsWriter::GetLevelSize(int width, int height, DxtFormat format)
{
    std::size_t blocks = std::size_t(std::max(1, (width + 3) / 4)) * std::size_t(std::max(1, (height + 3) / 4));
    return blocks * (format == DxtFormat::Dxt1 ? 8 : 16);
}

bool DdsWriter::Write(const std::vector<PixelImage>& chain, DxtFormat format, std::vector<std::uint8_t>& file,
    std::string& error)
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
    std::size_t expectedSize = HeaderSize;
    for (int i = 0; i < levelCount; ++i)
    {
        const PixelImage& level = chain[std::size_t(i)];
        if (level.mWidth != std::max(1, width >> i) || level.mHeight != std::max(1, height >> i)
            || level.mPixels.size() != level.GetPixelCount() * std::size_t(level.mChannels))
        {
            error = "mipmap level " + std::to_string(i) + " has the wrong size";
            return false;
        }
        expectedSize += GetLevelSize(level.mWidth, level.mHeight, format);
    }

    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, width, height);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    // The levels are ours; the compressor only takes them as they are.
    input.setMipmapGeneration(levelCount > 1, levelCount - 1);
    for (int i = 0; i < levelCount; ++i)
    {
        const PixelImage& level = chain[std::size_t(i)];
        std::vector<std::uint8_t> bgra = level.ToBgra();
        if (!input.setMipmapData(bgra.data(), level.mWidth, level.mHeight, 1, 0, i))
        {
            error = "compressor refused mipmap level " + std::to_string(i);
            return false;
        }
    }
    nvtt::CompressionOptions compression;
    compression.setFormat(format == DxtFormat::Dxt1 ? nvtt::Format_DXT1 : nvtt::Format_DXT5);
    compression.setQuality(nvtt::Quality_Fastest);

    std::vector<std::uint8_t> result(HeaderSize);
    result.reserve(expectedSize);
    WriteHeader(result.data(), width, height, levelCount, format);
    BlockCollector collector(result);
    nvtt::OutputOptions output;
    output.setOutputHeader(false);
    output.setOutputHandler(&collector);
    output.setErrorHandler(&collector);
    nvtt::Compressor compressor;
    compressor.enableCudaAcceleration(false);
    if (!compressor.process(input, compression, output) || !collector.GetError().empty())
    {
        error = collector.GetError().empty() ? "compressor failed" : collector.GetError();
        return false;
    }
    if (result.size() != expectedSize)
    {
        error = "compressor wrote " + std::to_string(result.size() - HeaderSize) + " bytes instead of "
            + std::to_string(expectedSize - HeaderSize);
        return false;
    }
    if (format == DxtFormat::Dxt1)
    {
        MakeSolidBlocksFourColour(result.data() + HeaderSize, result.size() - HeaderSize);
    }
    file = std::move(result);
    return true;
}

}
