/*
 * Plain multitexturing with no fields of its own; cloning copies only the base effect.
 */
#include "effects/texture/TextureEffect.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(TextureEffect, Effect, "Wm3.TextureEffect");
WM3_IMPLEMENT_FACTORY(TextureEffect);

SmartPointer<Effect> TextureEffect::Clone()
{
    SmartPointer<Effect> clone(new TextureEffect);
    CopyTo(clone);
    return clone;
}

}
