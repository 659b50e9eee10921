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
