#pragma once

#include "platform/GLContext.h"
#include "scene/renderer/RenderTarget.h"

#include <vector>

namespace Wm3
{

class WglRenderer;

// The OpenGL renderer's render target: an offscreen pbuffer with a device and a
// context of its own, whose objects are the window context's, and a GL texture
// of its own that the pbuffer's front buffer is bound to (copied into) after
// each drawing. While the target lives the renderer draws its texture with that
// GL texture. The WGL calls go through the import table (the platform layer's
// stand-ins, WGLStandIns.h); the target lives on the drawing thread.
class PbufferRenderTarget : public RenderTarget
{
public:
    // Null unless the WGL pbuffer and render-texture groups are complete, the
    // size is positive and there is a renderer (a WglRenderer: only it installs
    // these functions); null also when a step of making the pbuffer fails, with
    // every object made so far freed.
    static RenderTarget* Create(const FrameBufferSettings& settings, int width, int height, Renderer* renderer);
    // Releases the texture from the renderer's texture manager, frees the
    // pbuffer, its device, its context and the GL texture, and deletes the
    // target. The renderer's context is current.
    static void Destroy(RenderTarget* target);

    // The pixel-format attributes the settings ask for, as WGL pairs ending
    // with 0: OpenGL, pbuffer, RGBA of 8 bits a channel, then depth bits by the
    // depth format (16, 24, else 32; none for 0), 8 stencil bits for stencil
    // format 1, double buffer for buffering 1, 2 samples for multisampling 1 or 4
    // for another non-zero value, and binding to an RGBA texture unless
    // RenderToTexture is 0.
    static std::vector<int> GetPixelFormatAttributes(const FrameBufferSettings& settings);
    // The pbuffer's attributes, ending with 0: "largest" always, then the
    // texture format and target by RenderToTexture: 0 none, 1 RGBA 2D, 2 with
    // mipmaps, 3 RGBA cube map, 4 with mipmaps, another value RGBA alone.
    static std::vector<int> GetPbufferAttributes(int renderToTexture);

    // The pbuffer becomes the destination of drawing (its front buffer), with
    // the renderer's camera on the pbuffer's size; nothing when its context
    // cannot be made current.
    void Enable() override;
    // The window's context again, with the renderer's initial state and camera;
    // nothing when it cannot be made current.
    void Disable() override;
    // Unless RenderToTexture is 0: the pbuffer's image into the GL texture.
    void BindToTexture() override;
    void ReleaseFromTexture() override;

    // The GL texture the pbuffer's image is bound to.
    unsigned int GetTextureName() const { return mTextureName; }

private:
    PbufferRenderTarget(const FrameBufferSettings& settings, int width, int height, WglRenderer* renderer);

    // The pbuffer, its device and context, then the GL texture; false, with
    // what was made freed, when a step fails.
    bool Initialize();
    // Frees the context, the device and the pbuffer, those that exist.
    void FreePbuffer();

    WglRenderer* mWglRenderer;
    Platform::GLPbuffer mPbufferHandle = 0;
    Platform::GLDevice mPbufferDC = 0;
    Platform::GLContext mPbufferContext = 0;
    unsigned int mTextureName = 0;
};

}
