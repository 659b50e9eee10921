/*
 * A base texture whose alpha scales the specular light. Drawing goes through
 * Renderer::DrawGlossMap, and Load reads the base record only when the stream still has data,
 * leaving defaults otherwise.
 */
#include "effects/texture/GlossMapEffect.h"

#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(GlossMapEffect, Effect, "Wm3.GlossMapEffect");
WM3_IMPLEMENT_FACTORY(GlossMapEffect);

GlossMapEffect::GlossMapEffect()
{
    mDraw = &Renderer::DrawGlossMap;
}

SmartPointer<Effect> GlossMapEffect::Clone()
{
    SmartPointer<Effect> clone(new GlossMapEffect);
    CopyTo(clone);
    return clone;
}

void GlossMapEffect::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        Effect::Load(stream, record);
    }
}

}
