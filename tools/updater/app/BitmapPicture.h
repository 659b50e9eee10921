#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Updater
{

// A Windows bitmap file's pixels, read through the image library (DevIL), as RGB
// rows from the top (3 bytes a pixel). The updater's only user of the library:
// it initialises the library once and reads one picture at a time.
class BitmapPicture
{
public:
    // Reads the file (found as Windows finds names, ignoring case); false, with no
    // picture, when it is missing or no bitmap the library reads.
    bool Read(const std::string& path);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    const std::vector<std::uint8_t>& GetPixels() const { return mPixels; }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mPixels;
};

}
