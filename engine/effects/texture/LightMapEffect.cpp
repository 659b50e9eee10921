/*
 * A base texture lit by a light map, with no fields of its own. Load reads the base record only
 * when the stream has data, so an empty record keeps the defaults.
 */
#include "effects/texture/LightMapEffect.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LightMapEffect, Effect, "Wm3.LightMapEffect");
WM3_IMPLEMENT_FACTORY(LightMapEffect);

SmartPointer<Effect> LightMapEffect::Clone()
{
    SmartPointer<Effect> clone(new LightMapEffect);
    CopyTo(clone);
    return clone;
}

void LightMapEffect::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        Effect::Load(stream, record);
    }
}

}
