/*
 * Point sprites drawn through Renderer::DrawPointSprite, carrying seven float parameters. CopyTo,
 * Save and Load each handle all seven as one array, and Save and Load keep the same order.
 */
#include "effects/texture/PointSpriteEffect.h"

#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PointSpriteEffect, Effect, "Wm3.PointSpriteEffect");
WM3_IMPLEMENT_FACTORY(PointSpriteEffect);

PointSpriteEffect::PointSpriteEffect()
{
    mDraw = &Renderer::DrawPointSprite;
}

SmartPointer<Effect> PointSpriteEffect::Clone()
{
    SmartPointer<Effect> clone(new PointSpriteEffect);
    CopyTo(clone);
    return clone;
}

void PointSpriteEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    if (auto* effect = DynamicCast<PointSpriteEffect>(target))
    {
        // The whole fixed array is copied element for element, so the clone needs no allocation.
        std::copy(mParameters, mParameters + PARAMETERS, effect->mParameters);
    }
}

int PointSpriteEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 56;
}

void PointSpriteEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    // A record with no data left keeps the defaults 1, 100, 20 and four zeros.
    if (stream.HasData())
    {
        stream.Read4Array(PARAMETERS, mParameters);
    }
}

void PointSpriteEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    stream.Write4Array(PARAMETERS, mParameters);
}

int PointSpriteEffect::GetDiskSize(const StreamVersion& version) const
{
    // That is seven 4-byte values: 4 × 7 = 28.
    return Effect::GetDiskSize(version) + 4 * PARAMETERS;
}

}
