#pragma once

#include "foundation/object/SmartPointer.h"
#include "platform/BaseVideoRenderer.h"

#include <cstdint>

namespace Wm3
{

class Texture;
class WglRenderer;

// The video renderer of a stream that shows its frames on one texture: it takes
// uncompressed 24-bit RGB video with a VideoInfo format and copies each sample,
// on the source's thread and under the renderer's lock, into the texture's frame
// buffer, which the renderer uploads when its next scene begins. It holds the
// renderer without a reference: a sink ends before its renderer.
class VideoTextureSink : public Platform::BaseVideoRenderer
{
public:
    // {71771540-2017-11CF-AE26-0020AFD79767}, the class the sink is made as.
    static constexpr Platform::MediaGuid CLASS_ID{0x71771540, 0x2017, 0x11CF,
        {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

    // Resets the texture's frame buffer, when it has one, to no frame.
    VideoTextureSink(WglRenderer* renderer, Texture* texture);
    // Removes the texture's frame buffer.
    ~VideoTextureSink() override;

    // E_POINTER for none; E_INVALIDARG without a VideoInfo format or for a size
    // whose frames no buffer holds; S_OK for RGB24 video; E_FAIL otherwise.
    std::int32_t CheckMediaType(const Platform::MediaType* mediaType) override;
    // Takes the frame size (a negative height counts as its absolute value, so
    // top-down frames are taken as bottom-up ones) and sizes the frame buffer,
    // with no frame in it. S_OK, also without a frame buffer; E_POINTER and
    // E_INVALIDARG as CheckMediaType for no type or a size it refuses.
    std::int32_t SetMediaType(const Platform::MediaType* mediaType) override;
    // Copies the sample into the frame buffer row by row, each row from its
    // row-pitch offset, never past the sample's data; E_POINTER for none. A
    // sample while the buffer has another size (a second sink reset it) is
    // dropped, as is one without a frame buffer.
    std::int32_t DoRenderSample(Platform::MediaSample* sample) override;

    int GetFrameWidth() const { return mFrameWidth; }
    int GetFrameHeight() const { return mFrameHeight; }
    // The bytes of one row of a sample: 3 x width rounded up to 4.
    int GetRowPitch() const { return mRowPitch; }

private:
    std::int32_t mFrameWidth = 0;
    std::int32_t mFrameHeight = 0;
    std::int32_t mRowPitch = 0;
    WglRenderer* mRenderer;
    SmartPointer<Texture> mTexture;
};

}
