#pragma once

#include "foundation/application/System.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{

class Renderer;
class Texture;

// An off-screen destination a renderer draws into for a render-target texture. Each
// concrete renderer installs in itself the two functions that make and free its
// targets, so renderers of different kinds live side by side. The renderer base
// creates a texture's target at its first activation, brackets the drawing with
// ReleaseFromTexture and Enable, then Disable and BindToTexture, and destroys the
// target when the texture's target is released or the renderer ends. A target
// holds a reference to its texture, so the texture outlives it.
class RenderTarget
{
public:
    using CreateFunction = RenderTarget* (*)(const FrameBufferSettings& settings, int width, int height,
        Renderer* renderer);
    using DestroyFunction = void (*)(RenderTarget* target);

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    virtual ~RenderTarget();

    // Makes the target the destination of drawing, and the window's buffer again.
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    // Hands the drawn image to the texture, and takes it back before drawing.
    virtual void BindToTexture() = 0;
    virtual void ReleaseFromTexture() = 0;
    // Called before Disable when the target is not bound to its texture; empty here.
    virtual void OnDeactivate(int value);

    const FrameBufferSettings& GetSettings() const { return mSettings; }
    Renderer* GetRenderer() const { return mRenderer; }
    Texture* GetTexture() const;
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    // A new target from the renderer's function; null when the renderer has none
    // or it fails.
    static RenderTarget* Create(const FrameBufferSettings& settings, int width, int height, Renderer* renderer);
    // Frees the target through its renderer's function; nothing without one.
    static void Destroy(RenderTarget* target);

protected:
    // The texture is the renderer's current render target.
    RenderTarget(const FrameBufferSettings& settings, int width, int height, Renderer* renderer);

private:
    FrameBufferSettings mSettings;
    Renderer* mRenderer;
    SmartPointer<Texture> mTexture;
    int mWidth;
    int mHeight;
};

}
