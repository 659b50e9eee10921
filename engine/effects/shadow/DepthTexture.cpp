#include "effects/shadow/DepthTexture.h"

#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DepthTexture, Texture, "Wm3.DepthTexture");
WM3_IMPLEMENT_FACTORY(DepthTexture);

DepthTexture::DepthTexture()
{
    mApplyMode = AM_MODULATE;
}

int DepthTexture::GetDepthMapSize() const
{
    return mSize;
}

int DepthTexture::GetMemorySize() const
{
    return Texture::GetMemorySize() + 8;
}

void DepthTexture::Load(Stream& stream, LinkRecord& record)
{
    Texture::Load(stream, record);
    std::int32_t secondSetting = 0;
    std::int32_t size = 0;
    stream.Read4(secondSetting);
    stream.Read4(size);
    mSecondSetting = secondSetting;
    // The renderer gives the map size x size texels of 4 bytes: the load pays for
    // them, so that a few bytes cannot ask the driver for gigabytes.
    if (size > 0 && !stream.ReserveAllocation(std::int64_t{size} * size, TEXEL_BYTES))
    {
        return;
    }
    mSize = size;
}

void DepthTexture::Save(Stream& stream) const
{
    Texture::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mSecondSetting));
    stream.Write4(static_cast<std::int32_t>(mSize));
}

int DepthTexture::GetDiskSize(const StreamVersion& version) const
{
    return Texture::GetDiskSize(version) + 8;
}

}
