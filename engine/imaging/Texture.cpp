#include "imaging/Texture.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Texture, SceneObject, "Wm3.Texture");
WM3_IMPLEMENT_FACTORY(Texture);

Texture::Texture(bool renderTarget)
    : mRenderTarget(renderTarget)
{
}

}
