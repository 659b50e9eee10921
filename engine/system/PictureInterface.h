#pragma once

#include <cstdint>

namespace Wm3
{

class FileLocator;

// A small picture read outside the texture pipeline, as the image side keeps it:
// its size and its pixels, rows top to bottom, 1 (luminance), 3 (RGB) or 4 (RGBA)
// bytes each as its kind says. The pixels stay the picture's and live as long as
// it does.
//
// The application layer lies below the image side, which loads pictures: the image
// side installs its loader at start-up, and Load answers null until then.
class PictureInterface
{
public:
    using Loader = PictureInterface* (*)(const char* path, FileLocator* locator, int kind);

    virtual ~PictureInterface() = default;
    virtual const std::uint8_t* GetData() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetKind() const = 0;

    static void SetLoader(Loader loader);
    // A new picture the caller deletes, or null.
    static PictureInterface* Load(const char* path, FileLocator* locator, int kind);
};

}
