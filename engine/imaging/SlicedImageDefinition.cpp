/*
 * Adds a rectangle (x, y, width, height) to StaticImageDefinition. The rectangle is read and
 * written as four 32-bit values after the base record, so Load and Save must keep the same order.
 */
#include "imaging/SlicedImageDefinition.h"

#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SlicedImageDefinition, StaticImageDefinition, "Wm3.SlicedImageDefinition");
WM3_IMPLEMENT_FACTORY(SlicedImageDefinition);

void SlicedImageDefinition::SetRectangle(int x, int y, int width, int height)
{
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
}

void SlicedImageDefinition::Load(Stream& stream, LinkRecord& record)
{
    StaticImageDefinition::Load(stream, record);
    std::int32_t value = 0;
    // Read in the order Save writes: x, y, width, height.
    stream.Read4(value);
    mX = value;
    stream.Read4(value);
    mY = value;
    stream.Read4(value);
    mWidth = value;
    stream.Read4(value);
    mHeight = value;
}

void SlicedImageDefinition::Save(Stream& stream) const
{
    StaticImageDefinition::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mX));
    stream.Write4(static_cast<std::int32_t>(mY));
    stream.Write4(static_cast<std::int32_t>(mWidth));
    stream.Write4(static_cast<std::int32_t>(mHeight));
}

int SlicedImageDefinition::GetMemorySize() const
{
    // A fixed size that does not include StaticImageDefinition's own size.
    return 24;
}

int SlicedImageDefinition::GetDiskSize(const StreamVersion& version) const
{
    // The base record plus four 4-byte values.
    return StaticImageDefinition::GetDiskSize(version) + 16;
}

}
