/*
 * Sends drawing to Renderer::DrawAlphaSpot and carries two vectors through Clone, CopyTo and the
 * stream. Save writes the second vector before the first, and Load must read them back in that
 * same order.
 */
#include "effects/texture/AlphaSpotEffect.h"

#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AlphaSpotEffect, Effect, "Wm3.AlphaSpotEffect");
WM3_IMPLEMENT_FACTORY(AlphaSpotEffect);

AlphaSpotEffect::AlphaSpotEffect()
{
    mDraw = &Renderer::DrawAlphaSpot;
}

SmartPointer<Effect> AlphaSpotEffect::Clone()
{
    SmartPointer<Effect> clone(new AlphaSpotEffect);
    CopyTo(clone);
    return clone;
}

void AlphaSpotEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    if (auto* effect = DynamicCast<AlphaSpotEffect>(target))
    {
        effect->mFirstVector = mFirstVector;
        effect->mSecondVector = mSecondVector;
    }
}

int AlphaSpotEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 48;
}

void AlphaSpotEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    // A record with no data left keeps the defaults: first (0, 0, 0), second (1, 1, 1).
    if (stream.HasData())
    {
        // Each call fills x, y and z, starting from the address of x.
        stream.ReadFloat3(&mSecondVector.x);
        stream.ReadFloat3(&mFirstVector.x);
    }
}

void AlphaSpotEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    stream.WriteFloat3(&mSecondVector.x);
    stream.WriteFloat3(&mFirstVector.x);
}

int AlphaSpotEffect::GetDiskSize(const StreamVersion& version) const
{
    // That is two vectors of three 4-byte floats each.
    return Effect::GetDiskSize(version) + 24;
}

}
