/*
 * Implements Picture over DevIL images and loads pictures for the application layer. LoadPicture
 * decodes the file bytes with ImageDecoder, copies the pixels into a fresh library image and
 * converts it to the requested kind. Picture then keeps that image's name. The bound image is
 * global library state, so every method binds its image and reads it while holding
 * ImageLibraryLock. A static initializer queues InstallPictureLoader with Main so that
 * PictureInterface loads through LoadPicture.
 */
#include "imaging/Picture.h"

#include "foundation/object/Main.h"
#include "foundation/logging/LogChannel.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLibraryLock.h"
#include "system/FileLocator.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstdlib>
#include <string>

namespace Wm3
{

namespace
{

// The library's format of each kind.
ILenum FormatOf(int kind)
{
    // Any value other than 1 or 3 maps to RGBA. LoadPicture admits only 1, 3 or 4, and decoded
    // images have 1, 3 or 4 channels.
    return kind == 1 ? IL_LUMINANCE : kind == 3 ? IL_RGB : IL_RGBA;
}

// The windows of the application layer read their pictures through this loader.
PictureInterface* LoadPictureInterface(const char* path, FileLocator* locator, int kind)
{
    return LoadPicture(path, locator, kind);
}

void InstallPictureLoader()
{
    PictureInterface::SetLoader(&LoadPictureInterface);
}

// The comma expression runs AddInitializer during this file's static initialization; the bool
// exists only to hold that call.
[[maybe_unused]] const bool gsLoaderQueued = (Main::AddInitializer(&InstallPictureLoader, 2), true);

}

Picture::Picture(unsigned int imageName, int kind)
    : mImageName(imageName), mKind(kind)
{
}

Picture::~Picture()
{
    ImageLibraryLock lock;
    ILuint name = mImageName;
    ilDeleteImages(1, &name);
}

const std::uint8_t* Picture::GetData()
{
    ImageLibraryLock lock;
    ilBindImage(mImageName);
    // The pointer is into the library's own copy of the bound image.
    return ilGetData();
}

int Picture::GetWidth()
{
    ImageLibraryLock lock;
    ilBindImage(mImageName);
    return ilGetInteger(IL_IMAGE_WIDTH);
}

int Picture::GetHeight()
{
    ImageLibraryLock lock;
    ilBindImage(mImageName);
    return ilGetInteger(IL_IMAGE_HEIGHT);
}

Picture* LoadPicture(const char* path, FileLocator* locator, int kind)
{
    if (!path || !locator || (kind != 1 && kind != 3 && kind != 4))
    {
        return nullptr;
    }
    // The library is initialized before the lock is taken.
    InitializeImageLibrary();
    ImageLibraryLock lock;
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    LogDebug("LoadPicture(%s)", path);

    char* bytes = nullptr;
    int size = 0;
    if (!locator->LoadFile(path, bytes, size))
    {
        // The library image generated above is deleted on this failure and on the one below, so no
        // name leaks.
        LogError("can not read file '%s': %s", path, iluErrorString(IL_COULD_NOT_OPEN_FILE));
        ilDeleteImages(1, &name);
        return nullptr;
    }
    PixelImage decoded;
    std::string error;
    const bool loaded = ImageDecoder::Decode(reinterpret_cast<const std::uint8_t*>(bytes),
        static_cast<std::size_t>(size), decoded, error);
    // Freed with std::free whether or not decoding succeeded.
    std::free(bytes);
    // The decoder bound images of its own: the picture's is bound again.
    ilBindImage(name);
    // A decode failure logs the decoder's error. A failure in ilTexImage or ilConvertImage logs
    // the library's own error instead.
    if (!loaded
        || !ilTexImage(static_cast<ILuint>(decoded.mWidth), static_cast<ILuint>(decoded.mHeight), 1,
            static_cast<ILubyte>(decoded.mChannels), FormatOf(decoded.mChannels), IL_UNSIGNED_BYTE,
            decoded.mPixels.data())
        || !ilConvertImage(FormatOf(kind), IL_UNSIGNED_BYTE))
    {
        LogError("can not load file '%s': %s", path, loaded ? iluErrorString(ilGetError()) : error.c_str());
        ilDeleteImages(1, &name);
        return nullptr;
    }
    // The picture now owns the library image and deletes it in its destructor.
    return new Picture(name, kind);
}

}
