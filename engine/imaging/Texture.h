#pragma once

#include "foundation/math/ColorRGBA.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/BindingList.h"
#include "foundation/resource/SceneObject.h"

#include <cstdint>

namespace Wm3
{

class Renderer;

// What effects attach to geometry: the image definition that supplies the pixels
// and the sampling and texture-environment settings a renderer applies when it
// binds the texture (the numbers of the fixed-function texture state, listed with
// each field). The renderer's texture manager loads and uploads the pixels. A
// texture without a definition is a render target or an empty texture of its
// target size.
//
// Binding and releasing go through the texture manager of a renderer, which lies
// above this library: the renderer installs the two functions (SetRendererFunctions)
// before it can hold a texture.
//
// Stream form, after SceneObject's part: 7 int32 (correction hint to extra setting),
// blend colour and border colour (4 floats each), 16 int32 (combine functions,
// sources, operands, scales), the level-of-detail bias as a float from stream
// version 1.01 on, and the image definition's id. Target size and formats, the
// render-target flag and the bindings are not stored.
class Texture : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    using BindFunction = void (*)(Renderer* renderer, Texture* texture);

    enum ApplyMode
    {
        AM_REPLACE,
        AM_DECAL,
        AM_MODULATE,
        AM_BLEND,
        AM_ADD,
        AM_COMBINE
    };
    enum WrapMode
    {
        WM_CLAMP,
        WM_REPEAT,
        WM_CLAMP_BORDER,
        WM_CLAMP_EDGE
    };
    enum MagFilter
    {
        MG_NEAREST,
        MG_LINEAR
    };
    enum MinFilter
    {
        MN_NEAREST,
        MN_LINEAR,
        MN_NEAREST_NEAREST,
        MN_NEAREST_LINEAR,
        MN_LINEAR_NEAREST,
        MN_LINEAR_LINEAR
    };

    // The factory's texture has no definition and is no render target.
    explicit Texture(SceneObject* imageDefinition = nullptr, bool renderTarget = false);
    // Releases the texture from the texture manager of every renderer bound to it.
    ~Texture() override;

    // Bind: registers the texture with the renderer's texture manager. Release:
    // drops the texture from it, which removes the renderer's binding.
    static void SetRendererFunctions(BindFunction bind, BindFunction release);
    // Nothing before the renderer functions are installed.
    void Bind(Renderer* renderer);

    // The side of the square depth map the texture holds; 0 for a texture of
    // colours. A renderer makes a depth map for a texture without an image
    // definition that reports a size.
    virtual int GetDepthMapSize() const { return 0; }
    // A render-target texture may get a render target; releasing its renderer
    // texture also releases that target.
    bool IsRenderTarget() const { return mRenderTarget; }
    SceneObject* GetImageDefinition() const { return mImageDefinition; }
    BindingList& GetBindings() { return mBindings; }
    // Equal settings give equal keys. Recomputed by the constructor and after a
    // load; call it again after changing a setting.
    const std::int64_t* GetSettingsKey() const { return mSettingsKey; }
    void ComputeSettingsKey();

    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Reached from another object, the texture is recorded as an external reference
    // under its own name and stays out of that stream; on its own it is saved with
    // its image definition.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 212 + 16 for every binding the list has room for.
    int GetMemorySize() const override;
    // SceneObject's + 132, or + 128 before stream version 1.01 (no bias).
    int GetDiskSize(const StreamVersion& version) const override;

    // The settings, with the renderer's meaning of each number.
    // 0 fastest, 1 nicest.
    int mCorrectionHint = 1;
    int mApplyMode = AM_REPLACE;
    int mWrapS = WM_CLAMP_EDGE;
    int mWrapT = WM_CLAMP_EDGE;
    int mMagFilter = MG_LINEAR;
    int mMinFilter = MN_LINEAR_LINEAR;
    // Stored, saved and part of the settings key; no meaning here.
    int mExtraSetting = 0;
    ColorRGBA mBlendColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    // (-1, -1, -1, -1) means not set.
    ColorRGBA mBorderColor = ColorRGBA(-1.0f, -1.0f, -1.0f, -1.0f);
    // 0 replace, 1 modulate, 2 add, 3 add signed, 4 subtract, 5 interpolate, 6 dot3
    // RGB, 7 dot3 RGBA.
    int mCombineFuncRGB = 0;
    int mCombineFuncAlpha = 0;
    // 0 texture, 1 primary colour, 2 constant, 3 previous.
    int mCombineSrcRGB[3] = {0, 0, 0};
    int mCombineSrcAlpha[3] = {0, 0, 0};
    // 0 source colour, 1 one minus it, 2 source alpha, 3 one minus it.
    int mCombineOpRGB[3] = {0, 0, 0};
    int mCombineOpAlpha[3] = {2, 2, 2};
    // 0 x1, 1 x2, 2 x4.
    int mCombineScaleRGB = 0;
    int mCombineScaleAlpha = 0;
    float mLodBias = 0.0f;
    // The size and Image formats of a texture without an image definition.
    int mTargetWidth = 0;
    int mTargetHeight = 0;
    int mTargetFormat = 0;
    int mTargetInternalFormat = 0;
    // The coordinate-generation mode the scene's renderer reads.
    int mTexGenMode = 0;
    // The index of the texture's render target in its renderer's list, -1 without
    // one; written by the renderer.
    int mRenderTargetIndex = -1;

protected:
    // SceneObject's answer, else the image definition's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    static inline BindFunction sBind = nullptr;
    static inline BindFunction sRelease = nullptr;

    SmartPointer<SceneObject> mImageDefinition;
    bool mRenderTarget;
    BindingList mBindings{1, 1};
    std::int64_t mSettingsKey[4] = {};
};

}

WM3_REGISTER_CLASS(Wm3::Texture);
