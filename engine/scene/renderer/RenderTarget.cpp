/*
 * Holds what every render target shares and sends its creation and destruction through the two
 * function pointers its renderer supplies. A target built with a renderer takes that renderer's
 * current render-target texture as its own.
 */
#include "scene/renderer/RenderTarget.h"

#include "imaging/Texture.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

// The texture is read once, here, so the renderer must already name the texture as current when
// its creator builds the target; a null renderer leaves the texture empty.
RenderTarget::RenderTarget(const FrameBufferSettings& settings, int width, int height, Renderer* renderer)
    : mSettings(settings),
      mRenderer(renderer),
      mTexture(renderer ? renderer->GetCurrentRenderTarget() : nullptr),
      mWidth(width),
      mHeight(height)
{
}

RenderTarget::~RenderTarget() = default;

Texture* RenderTarget::GetTexture() const
{
    return mTexture;
}

void RenderTarget::OnDeactivate(int)
{
}

RenderTarget* RenderTarget::Create(const FrameBufferSettings& settings, int width, int height, Renderer* renderer)
{
    const CreateFunction create = renderer ? renderer->GetRenderTargetCreator() : nullptr;
    return create ? create(settings, width, height, renderer) : nullptr;
}

void RenderTarget::Destroy(RenderTarget* target)
{
    Renderer* renderer = target ? target->mRenderer : nullptr;
    const DestroyFunction destroy = renderer ? renderer->GetRenderTargetDestroyer() : nullptr;
    if (destroy)
    {
        destroy(target);
    }
}

}
