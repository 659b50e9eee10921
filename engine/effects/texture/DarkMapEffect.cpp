/*
 * Base texture darkened by a second one. It clones as a DarkMapEffect, and Load reads the base
 * effect's record only when the stream still has data; otherwise the defaults stay.
 */
#include "effects/texture/DarkMapEffect.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DarkMapEffect, Effect, "Wm3.DarkMapEffect");
WM3_IMPLEMENT_FACTORY(DarkMapEffect);

SmartPointer<Effect> DarkMapEffect::Clone()
{
    SmartPointer<Effect> clone(new DarkMapEffect);
    CopyTo(clone);
    return clone;
}

void DarkMapEffect::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        Effect::Load(stream, record);
    }
}

}
