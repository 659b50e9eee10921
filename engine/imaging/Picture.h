#pragma once

#include "system/PictureInterface.h"

#include <cstdint>

namespace Wm3
{

class FileLocator;

// A picture kept inside the image library, for the windows of the application
// layer: the handle holds the library's image name and the kind (1 luminance,
// 3 RGB, 4 RGBA). Its size and pixels are read from the library under the
// image-library lock; the pixels stay the library's while the picture lives.
class Picture : public PictureInterface
{
public:
    Picture(unsigned int imageName, int kind);
    // Deletes the library's image.
    ~Picture() override;

    const std::uint8_t* GetData() override;
    int GetWidth() override;
    int GetHeight() override;
    int GetKind() const override { return mKind; }

private:
    unsigned int mImageName;
    int mKind;
};

// Reads the file through the locator and decodes it as PNG or JPEG, converted to
// the kind; a new picture the caller deletes. Null at once for a null path or
// locator or another kind; null with one log line when the file cannot be read or
// decoded.
Picture* LoadPicture(const char* path, FileLocator* locator, int kind);

}
