// Drives the whole low-level image road on one in-memory file: source checks,
// decoding, the alpha companion merge, the engine's scaler, the loader's
// halving, the loader's images and slices, the mipmap chain and DXT compression.
// Odd-sized inputs also take themselves as their alpha companion. Besides memory
// errors it traps a decode whose answer (pixels, or failure and reason) is not
// the image library's, a failed compression of a decoded image and any
// three-colour DXT1 block written for an opaque image.
#include "InputLength.h"
#include "imaging/DdsWriter.h"
#include "imaging/DownscaleFilter.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLoader.h"
#include "imaging/Mipmaps.h"
#include "imaging/SlicedImageDefinition.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Small enough that every input finishes well inside the per-input timeout.
constexpr int MaximumSide = 512;

void CheckOpaqueBlocks(const Wm3::ImageBuffer& dds)
{
    for (std::size_t offset = Wm3::DdsWriter::HeaderSize; offset + 8 <= dds.size(); offset += 8)
    {
        unsigned color0 = dds[offset] | (dds[offset + 1] << 8);
        unsigned color1 = dds[offset + 2] | (dds[offset + 3] << 8);
        if (color0 <= color1)
        {
            std::abort();
        }
    }
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Wm3::PixelImage image;
    std::string error;
    const bool decoded = Wm3::ImageDecoder::Decode(data, size, image, error, MaximumSide);
    Wm3::PixelImage libraryImage;
    std::string libraryError;
    if (Wm3::ImageDecoder::DecodeWithImageLibrary(data, size, libraryImage, libraryError, MaximumSide) != decoded
        || error != libraryError || image.mChannels != libraryImage.mChannels
        || !(image.mPixels == libraryImage.mPixels))
    {
        std::abort();
    }
    if (!decoded)
    {
        return 0;
    }
    if (size % 2 == 1)
    {
        Wm3::PixelImage companion;
        if (!Wm3::ImageDecoder::Decode(data, size, companion, error, MaximumSide) || !image.MergeAlpha(companion))
        {
            std::abort();
        }
    }

    std::vector<std::uint8_t> scaled = Wm3::DownscaleFilter::Scale(image.mPixels.data(), image.mWidth,
        image.mHeight, image.mChannels, image.mWidth / 2, image.mHeight / 3);
    std::vector<std::uint8_t> halved = Wm3::Mipmaps::HalveImage(image.mPixels.data(), image.mWidth,
        image.mHeight, image.mChannels);
    if (scaled.empty() || halved.empty())
    {
        std::abort();
    }

    // An image with its halved chain, and a slice reaching past its corner.
    Wm3::SmartPointer<Wm3::Image> loaded = Wm3::ImageLoader::CreateImageFromIl(image, true);
    if (image.mChannels != 1)
    {
        Wm3::SmartPointer<Wm3::SlicedImageDefinition> slice = new Wm3::SlicedImageDefinition;
        slice->SetRectangle(image.mWidth / 3, image.mHeight / 2 - 2, image.mWidth, image.mHeight / 2 + 3);
        if (!Wm3::ImageLoader::GetSlice(loaded, slice))
        {
            std::abort();
        }
    }

    Wm3::DxtFormat format = Wm3::DdsWriter::ChooseFormat(image);
    Wm3::ImageBuffer dds;
    if (!Wm3::DdsWriter::Write(Wm3::Mipmaps::BuildChain(std::move(image)), format, dds, error))
    {
        std::abort();
    }
    if (format == Wm3::DxtFormat::Dxt1)
    {
        CheckOpaqueBlocks(dds);
    }
    return 0;
}
