/*
 * Loads a whole bitmap file into memory and decodes it through DevIL under one process-wide lock,
 * keeping its pixels as top-down RGB bytes.
 */
#include "updater/app/BitmapPicture.h"

#include "platform/Files.h"

#include <IL/il.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

namespace Updater
{

namespace
{

// The library keeps one bound image for the process: one reader at a time. Made
// on first use and never destroyed.
std::mutex& LibraryLock()
{
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}

void InitializeLibrary()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        ilInit();
        // Set once, so decoded rows start at the top.
        ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
        ilEnable(IL_ORIGIN_SET);
    });
}

}

bool BitmapPicture::Read(const std::string& path)
{
    // Cleared first, so any failure leaves an empty picture and Read answers false.
    mWidth = 0;
    mHeight = 0;
    mPixels.clear();
    std::ifstream file(Platform::ResolvePath(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // ilLoadL takes the length as an ILuint, so larger files are refused.
    if (bytes.empty() || bytes.size() > std::numeric_limits<ILuint>::max())
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(LibraryLock());
    InitializeLibrary();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    while (ilGetError() != IL_NO_ERROR)
    {
    }
    if (ilLoadL(IL_BMP, bytes.data(), static_cast<ILuint>(bytes.size())) && ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE))
    {
        const int width = ilGetInteger(IL_IMAGE_WIDTH);
        const int height = ilGetInteger(IL_IMAGE_HEIGHT);
        const ILubyte* data = ilGetData();
        if (width > 0 && height > 0 && data)
        {
            mWidth = width;
            mHeight = height;
            // The byte count is computed in size_t: 640 by 480 pixels gives 921600 bytes.
            mPixels.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        }
    }
    // The image is deleted whether or not it decoded.
    ilDeleteImages(1, &image);
    return mWidth > 0;
}

}
