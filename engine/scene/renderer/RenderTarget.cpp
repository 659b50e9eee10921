#include "scene/renderer/RenderTarget.h"

#include "scene/renderer/Renderer.h"

namespace Wm3
{

namespace
{

RenderTarget::CreateFunction gsCreate = nullptr;
RenderTarget::DestroyFunction gsDestroy = nullptr;

}

RenderTarget::RenderTarget(const FrameBufferSettings& settings, int width, int height, Renderer* renderer)
    : mSettings(settings),
      mRenderer(renderer),
      mTexture(renderer ? renderer->GetCurrentRenderTarget() : nullptr),
      mWidth(width),
      mHeight(height)
{
}

void RenderTarget::OnDeactivate(int)
{
}

RenderTarget* RenderTarget::Create(const FrameBufferSettings& settings, int width, int height, Renderer* renderer)
{
    return gsCreate ? gsCreate(settings, width, height, renderer) : nullptr;
}

void RenderTarget::Destroy(RenderTarget* target)
{
    if (gsDestroy)
    {
        gsDestroy(target);
    }
}

void RenderTarget::SetFunctions(CreateFunction create, DestroyFunction destroy)
{
    gsCreate = create;
    gsDestroy = destroy;
}

}
