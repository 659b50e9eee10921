#pragma once

#include "imaging/PixelImage.h"

#include <IL/il.h>

#include <cstdint>

namespace TestSupport
{

// A new image-library image holding a copy of the pixels, bound on construction
// and deleted with the object. The library takes rows given this way as running
// from the bottom unless told otherwise. Make and use it under the image-library
// lock. Header-only, so that only programs that link the image library use it.
class ImageLibraryImage
{
public:
    explicit ImageLibraryImage(const Wm3::PixelImage& image)
    {
        ilGenImages(1, &mName);
        ilBindImage(mName);
        ILenum format = image.mChannels == 4 ? IL_RGBA : image.mChannels == 3 ? IL_RGB : IL_LUMINANCE;
        ilTexImage(ILuint(image.mWidth), ILuint(image.mHeight), 1, ILubyte(image.mChannels), format, IL_UNSIGNED_BYTE,
            const_cast<std::uint8_t*>(image.mPixels.data()));
    }
    ~ImageLibraryImage() { ilDeleteImages(1, &mName); }
    ImageLibraryImage(const ImageLibraryImage&) = delete;
    ImageLibraryImage& operator=(const ImageLibraryImage&) = delete;

private:
    ILuint mName = 0;
};

}
