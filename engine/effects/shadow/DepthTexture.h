#pragma once

#include "imaging/Texture.h"

namespace Wm3
{

// A texture without an image that holds a square depth map, the kind a shadow-map
// pass renders into; the renderer makes it (Renderer::CreateDepthTexture) when the
// texture manager first uploads it. It modulates when applied.
//
// Record: Texture's, then int32 second setting (stored, read by nothing here) and
// int32 size. A loaded size reserves its texels (TEXEL_BYTES each) from the load's
// allocation budget (Stream::ReserveAllocation).
class DepthTexture : public Texture
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    DepthTexture();

    // The size.
    int GetDepthMapSize() const override;

    // Texture's + 8.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Texture's + 8.
    int GetDiskSize(const StreamVersion& version) const override;

    // The bytes of a texel of the depth map (24 bits of depth, padded).
    static constexpr int TEXEL_BYTES = 4;

    // Width and height in texels.
    int mSize = 512;
    int mSecondSetting = 0;
};

}

WM3_REGISTER_CLASS(Wm3::DepthTexture);
