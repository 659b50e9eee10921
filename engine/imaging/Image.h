#pragma once

#include "foundation/core/Array.h"
#include "foundation/resource/SceneObject.h"

#include <cstdint>

namespace Wm3
{

// The pixels of one texture image: a format, the size of level 0 and one buffer
// per mipmap level. Level i is (width >> i) x (height >> i), each side at least 1.
//
// A level's buffer holds at least the level's own bytes (GetLevelByteCount): width
// x height pixels, or for the compressed formats whole 4 x 4 blocks, at least one.
// Object files store each level with a longer count, the full image's bit count
// shifted right by the level (not by twice the level); files depend on it, so it
// is kept, and the bytes past a level's own are written as zeros.
class Image : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The stored format numbers.
    enum Format
    {
        RGB888 = 0,
        RGBA8888 = 1,
        L8 = 2,
        DXT1 = 3,
        DXT3 = 4,
        DXT5 = 5,
        NO_FORMAT = 6
    };

    // No format, 0 x 0, no levels.
    Image();
    // Room for the smaller of maxLevelCount and the levels the size allows (the
    // index of the highest set bit of the larger side, plus one), every buffer null;
    // no level array when that is 0 or less. With the check on, a side that is not a
    // power of two is logged (the image is made all the same). Without a name the
    // image is called "image<its address in decimal>.zif", and the log names it so.
    Image(int format, int width, int height, int maxLevelCount, const char* name, bool checkPowerOfTwo);
    ~Image() override;

    int GetFormat() const { return mFormat; }
    bool IsCompressed() const;
    // The size of a level: width >> level and height >> level, at least 1.
    int GetWidth(int level = 0) const;
    int GetHeight(int level = 0) const;
    int GetLevelQuantity() const { return mLevels.GetQuantity(); }
    // The bytes of the level's own pixels or blocks.
    std::int64_t GetLevelByteCount(int level) const;

    // The level's buffer (the level clamped into the array); null without levels.
    unsigned char* GetData(int level) const;
    // The image takes the buffer, from Allocate and holding at least
    // GetLevelByteCount(level) bytes, and frees the one it replaces. Outside the
    // levels nothing happens and the buffer stays the caller's.
    void SetData(int level, unsigned char* buffer);

    // Bits per pixel of a format; 0 for a number that is none of them.
    static int GetBitsPerPixel(int format);

    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetMemorySize() const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // The byte count an object file stores for a level.
    std::int64_t GetStoredByteCount(int level) const;
    std::int64_t GetStoredDataSize() const;
    void FreeLevels();

    int mFormat;
    int mWidth;
    int mHeight;
    Array<unsigned char*> mLevels;
};
WM3_REGISTER_CLASS(Image);

}
