/*
 * Gives skinning effects their own type: Clone makes a SkinningEffect, and Load reads the
 * ShaderEffect record only when the stream has data.
 */
#include "scene/renderer/SkinningEffect.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SkinningEffect, ShaderEffect, "Wm3.SkinningEffect");
WM3_IMPLEMENT_FACTORY(SkinningEffect);

SmartPointer<Effect> SkinningEffect::Clone()
{
    SmartPointer<Effect> clone(new SkinningEffect);
    CopyTo(clone);
    return clone;
}

void SkinningEffect::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        ShaderEffect::Load(stream, record);
    }
}

}
