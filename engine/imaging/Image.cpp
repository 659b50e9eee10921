/*
 * Holds a texture image's mipmap buffers and moves them to and from object files. The constructor
 * sizes the level array from the larger side. Buffers come in through SetData or Load, and
 * FreeLevels releases them. Each level's stored length (GetStoredByteCount) drives Load, Save and
 * the size estimates, while its own length (GetLevelByteCount) sets what a buffer must hold. Load
 * checks each count against the remaining stream data before it reserves or allocates anything.
 */
#include "imaging/Image.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Image, SceneObject, "Wm3.Image");
WM3_IMPLEMENT_FACTORY(Image);

namespace
{

int ClampShift(int level)
{
    // Keeps a level usable as a shift count for an int, so a negative or huge level gives the full
    // size or 1 instead of an undefined shift.
    return std::clamp(level, 0, 31);
}

int ClampToInt(std::int64_t value)
{
    // Caps the 64-bit size sums for the size methods that return int.
    return static_cast<int>(std::min<std::int64_t>(value, INT_MAX));
}

}

Image::Image()
    : Image(NO_FORMAT, 0, 0, 0, nullptr, false)
{
}

Image::Image(int format, int width, int height, int maxLevelCount, const char* name, bool checkPowerOfTwo)
    : mFormat(format), mWidth(width), mHeight(height), mLevels(0, 1)
{
    if (name)
    {
        SetName(name);
    }
    else
    {
        char generated[48];
        // The object's address makes generated names differ between live images.
        std::snprintf(generated, sizeof(generated), "image%" PRIuPTR ".zif", reinterpret_cast<std::uintptr_t>(this));
        SetName(generated);
    }
    if (checkPowerOfTwo)
    {
        if (width <= 0 || !std::has_single_bit(static_cast<unsigned>(width)))
        {
            LogError("Image '%s' width is not power of two (%d)", GetName().GetText(), width);
        }
        if (height <= 0 || !std::has_single_bit(static_cast<unsigned>(height)))
        {
            LogError("Image '%s' height is not power of two (%d)", GetName().GetText(), height);
        }
    }
    const int largerSide = std::max(width, height);
    // bit_width counts the levels down to 1 x 1: 256 x 64 gives 9 (256, 128, ..., 1), and 300 x
    // 300 also gives 9.
    const int levelsAllowed = largerSide > 0 ? std::bit_width(static_cast<unsigned>(largerSide)) : 0;
    const int levelCount = std::min(maxLevelCount, levelsAllowed);
    if (levelCount > 0)
    {
        mLevels.SetQuantity(levelCount);
    }
}

Image::~Image()
{
    FreeLevels();
}

bool Image::IsCompressed() const
{
    return mFormat == DXT1 || mFormat == DXT3 || mFormat == DXT5;
}

int Image::GetWidth(int level) const
{
    return std::max(1, mWidth >> ClampShift(level));
}

int Image::GetHeight(int level) const
{
    return std::max(1, mHeight >> ClampShift(level));
}

std::int64_t Image::GetLevelByteCount(int level) const
{
    const std::int64_t width = GetWidth(level);
    const std::int64_t height = GetHeight(level);
    if (IsCompressed())
    {
        // Counts whole 4 x 4 blocks, rounded up: a 6 x 2 DXT1 level takes 2 x 1 blocks of 8 bytes,
        // so 16 bytes.
        return ((width + 3) / 4) * ((height + 3) / 4) * (mFormat == DXT1 ? 8 : 16);
    }
    return width * height * GetBitsPerPixel(mFormat) / 8;
}

unsigned char* Image::GetData(int level) const
{
    return mLevels.GetQuantity() > 0 ? mLevels[level] : nullptr;
}

void Image::SetData(int level, unsigned char* buffer)
{
    if (level < 0 || level >= mLevels.GetQuantity())
    {
        return;
    }
    std::free(mLevels[level]);
    mLevels[level] = buffer;
}

int Image::GetBitsPerPixel(int format)
{
    switch (format)
    {
    case RGB888:
        return 24;
    case RGBA8888:
        return 32;
    case L8:
        return 8;
    case DXT1:
        return 4;
    case DXT3:
    case DXT5:
        return 8;
    default:
        return 0;
    }
}

std::int64_t Image::GetStoredByteCount(int level) const
{
    const std::int64_t bits = static_cast<std::int64_t>(GetBitsPerPixel(mFormat)) * std::max(mWidth, 0)
        * std::max(mHeight, 0);
    // Shifting a 64-bit value by 63 or more is avoided, and such levels count 0. The rest round up
    // to whole bytes: RGBA8888 4 x 4 at level 1 is 512 >> 1 = 256 bits, so 32 bytes, against 16
    // bytes of its own.
    return ((level < 63 ? bits >> level : 0) + 7) / 8;
}

std::int64_t Image::GetStoredDataSize() const
{
    std::int64_t total = 0;
    for (int i = 0; i < mLevels.GetQuantity(); ++i)
    {
        // Only levels with a buffer count, since only they are written with data.
        if (mLevels[i])
        {
            total += GetStoredByteCount(i);
        }
    }
    return total;
}

void Image::FreeLevels()
{
    for (int i = 0; i < mLevels.GetQuantity(); ++i)
    {
        std::free(mLevels[i]);
        mLevels[i] = nullptr;
    }
    mLevels.SetQuantity(0);
}

void Image::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::int32_t format = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t levelCount = 0;
    stream.Read4(format);
    stream.Read4(width);
    stream.Read4(height);
    stream.Read4(levelCount);
    // Old buffers are released before the new header takes effect, so a failed load leaves the
    // read size with no levels or only those read so far.
    FreeLevels();
    mFormat = format;
    mWidth = width;
    mHeight = height;
    if (levelCount <= 0 || stream.HasFailed())
    {
        return;
    }
    // Every level takes at least its flag byte.
    if (levelCount > stream.GetRemaining())
    {
        stream.Fail("Image::Load: image '%s' of %d x %d with %d levels exceeds the data", GetName().GetText(),
            width, height, levelCount);
        return;
    }
    // A level with data needs real sides: with a side of 0 the stored counts (from
    // the whole image's bits) stay 0 while each level's own size, whose sides count
    // as at least 1, grows with the other side; and no real image has 2^40 pixels,
    // a bound that keeps the byte counts far from overflowing. Levels without data
    // size nothing, so an image without pixels loads whatever its sides.
    const bool sized = width > 0 && height > 0 && std::int64_t(width) * height <= (std::int64_t(1) << 40);
    // Asks the stream to allow the pointer array before the array is sized; if it refuses, the
    // image has no levels.
    if (!stream.ReserveAllocation(levelCount, sizeof(unsigned char*)))
    {
        return;
    }
    mLevels.SetQuantity(levelCount);
    for (int i = 0; i < levelCount && !stream.HasFailed(); ++i)
    {
        bool present = false;
        stream.ReadBool(present);
        if (!present)
        {
            continue;
        }
        if (!sized)
        {
            stream.Fail("Image::Load: image '%s' of %d x %d cannot hold level %d", GetName().GetText(), width,
                height, i);
            return;
        }
        const std::int64_t stored = GetStoredByteCount(i);
        if (stored > stream.GetRemaining())
        {
            stream.Fail("Image::Load: level %d of image '%s' exceeds the data", i, GetName().GetText());
            return;
        }
        // Room for the level's own bytes too, which a small compressed level's
        // stored count may not cover; the rest reads as zeros.
        const std::int64_t size = std::max<std::int64_t>({stored, GetLevelByteCount(i), 1});
        if (!stream.ReserveAllocation(size, 1))
        {
            return;
        }
        unsigned char* buffer = static_cast<unsigned char*>(Allocate(static_cast<std::size_t>(size)));
        // Zeroing matters when the stored count is below the level's own. A 4 x 4 DXT1 image's
        // level 2 stores 16 bits (2 bytes), while its one block is 8 bytes.
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        stream.ReadCharArray(static_cast<int>(stored), reinterpret_cast<char*>(buffer));
        // If a later level fails, the buffers stored so far stay in mLevels, and FreeLevels or the
        // destructor releases them.
        mLevels[i] = buffer;
    }
}

void Image::Save(Stream& stream) const
{
    // Padding is written from this zero block in pieces of at most 256 bytes.
    static const char zeros[256] = {};
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mFormat));
    stream.Write4(static_cast<std::int32_t>(mWidth));
    stream.Write4(static_cast<std::int32_t>(mHeight));
    stream.Write4(static_cast<std::int32_t>(mLevels.GetQuantity()));
    for (int i = 0; i < mLevels.GetQuantity(); ++i)
    {
        const unsigned char* data = mLevels[i];
        stream.WriteBool(data != nullptr);
        if (!data)
        {
            continue;
        }
        const std::int64_t stored = GetStoredByteCount(i);
        // Writes no more than the buffer surely holds, then pads with zeros up to the stored
        // count. RGBA8888 4 x 4 level 1 writes its 16 own bytes and then 16 zeros.
        const std::int64_t own = std::min(stored, GetLevelByteCount(i));
        stream.WriteCharArray(static_cast<int>(own), reinterpret_cast<const char*>(data));
        for (std::int64_t padding = stored - own; padding > 0; padding -= std::int64_t(sizeof(zeros)))
        {
            stream.WriteCharArray(static_cast<int>(std::min<std::int64_t>(padding, sizeof(zeros))), zeros);
        }
    }
}

int Image::GetMemorySize() const
{
    return ClampToInt(SceneObject::GetMemorySize() + 32 + GetStoredDataSize());
}

int Image::GetDiskSize(const StreamVersion& version) const
{
    // Adds 16 for the four header values Save writes, plus one per level for its presence flag.
    return ClampToInt(SceneObject::GetDiskSize(version) + 16 + mLevels.GetQuantity() + GetStoredDataSize());
}

}
