/*
 * A sphere-mapped environment texture on a node's subtree. Drawing goes through
 * Renderer::DrawEnvironmentMap, cloning uses the base copy, and loading is skipped when no data is
 * left.
 */
#include "effects/texture/EnvironmentMapEffect.h"

#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(EnvironmentMapEffect, Effect, "Wm3.EnvironmentMapEffect");
WM3_IMPLEMENT_FACTORY(EnvironmentMapEffect);

EnvironmentMapEffect::EnvironmentMapEffect()
{
    mDraw = &Renderer::DrawEnvironmentMap;
}

SmartPointer<Effect> EnvironmentMapEffect::Clone()
{
    SmartPointer<Effect> clone(new EnvironmentMapEffect);
    CopyTo(clone);
    return clone;
}

void EnvironmentMapEffect::Load(Stream& stream, LinkRecord& record)
{
    // With nothing left to read, the effect keeps exactly the state it was constructed with.
    if (stream.HasData())
    {
        Effect::Load(stream, record);
    }
}

}
