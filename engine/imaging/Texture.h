#pragma once

#include "foundation/resource/BindingList.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The engine texture that effects attach to geometry, so far with what the scene
// graph and its renderer read of it: whether it is a render target, its size as
// one, its minification filter, its coordinate-generation mode, the index of its
// render target in its renderer's list and its per-renderer bindings. The image
// definition, the other sampling settings and the texture's own record come with
// the texture manager; until then a texture saves its SceneObject part only.
class Texture : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The minification filters.
    enum MinFilter
    {
        MN_NEAREST,
        MN_LINEAR,
        MN_NEAREST_NEAREST,
        MN_NEAREST_LINEAR,
        MN_LINEAR_NEAREST,
        MN_LINEAR_LINEAR
    };

    // The factory's texture is no render target.
    explicit Texture(bool renderTarget = false);

    // A render-target texture may get a render target; releasing its renderer
    // texture also releases that target.
    bool IsRenderTarget() const { return mRenderTarget; }
    BindingList& GetBindings() { return mBindings; }

    int mMinFilter = MN_LINEAR_LINEAR;
    int mTexGenMode = 0;
    // The size of a texture without an image (a render target).
    int mTargetWidth = 0;
    int mTargetHeight = 0;
    // The index of the texture's render target in its renderer's list, -1 without
    // one; written by the renderer.
    int mRenderTargetIndex = -1;

private:
    bool mRenderTarget;
    BindingList mBindings;
};

}

WM3_REGISTER_CLASS(Wm3::Texture);
