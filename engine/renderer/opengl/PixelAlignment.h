#pragma once

namespace Wm3
{

// Byte rows for one pixel transfer: sets a pack or unpack alignment
// (GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT) to 1 for its life and gives the
// alignment other code relies on back at its end.
class PixelAlignment
{
public:
    explicit PixelAlignment(unsigned int name);
    ~PixelAlignment();
    PixelAlignment(const PixelAlignment&) = delete;
    PixelAlignment& operator=(const PixelAlignment&) = delete;

private:
    unsigned int mName;
    int mPrevious = 4;
};

}
