/*
 * Per-vertex colours drawn by the plain draw function. The colours can be given at construction,
 * and Load reads the base record only when the stream has data.
 */
#include "effects/texture/VertexColorEffect.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexColorEffect, Effect, "Wm3.VertexColorEffect");
WM3_IMPLEMENT_FACTORY(VertexColorEffect);

VertexColorEffect::VertexColorEffect() = default;

VertexColorEffect::VertexColorEffect(ColorRGBAArray* colors)
{
    // The array is held in the base effect's RGBA colour field; a null array leaves that field
    // empty.
    mColorRGBAs = colors;
}

SmartPointer<Effect> VertexColorEffect::Clone()
{
    SmartPointer<Effect> clone(new VertexColorEffect);
    CopyTo(clone);
    return clone;
}

void VertexColorEffect::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        Effect::Load(stream, record);
    }
}

}
