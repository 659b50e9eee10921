/*
 * Reads and writes a texture's settings in the class's stream form, keeps a settings key derived
 * from them, and hands binding and releasing to renderer functions installed at run time. Load
 * reads the fields in the order Save writes them, records the image definition's id and recomputes
 * the key; Link then resolves that id to the definition. The destructor releases through the
 * renderer until no binding is left.
 */
#include "imaging/Texture.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"

#include <cmath>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Texture, SceneObject, "Wm3.Texture");
WM3_IMPLEMENT_FACTORY(Texture);

namespace
{

// The stream versions that carry the level-of-detail bias.
bool HasLodBias(const StreamVersion& version)
{
    // For example 1.00 has no bias, while 1.01 and 2.00 have one.
    return version.GetMinor() > 0 || version.GetMajor() > 1;
}

// The bias times -83, truncated; a bias from a file that no int holds (or NaN)
// is taken at the nearest end of the range.
std::int32_t ScaledBias(float bias)
{
    // The product is taken in double so that it can be tested against the int32 range before the
    // cast; a bias of 0.5 gives -41.5, which truncates to -41.
    const double scaled = static_cast<double>(bias) * -83.0;
    if (std::isnan(scaled))
    {
        return 0;
    }
    // Casting a double at or beyond the int32 range is undefined, so both ends are clamped before
    // the cast.
    if (scaled >= 2147483647.0)
    {
        return INT32_MAX;
    }
    if (scaled <= -2147483648.0)
    {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(scaled);
}

// Sums of weighted settings wrap in 32 bits, as the key is defined.
std::uint32_t Weighted(std::uint32_t weight, int value)
{
    // The multiplication is unsigned, so it wraps modulo 2^32 instead of overflowing; a negative
    // value becomes its two's-complement word, and weight 3 with value -1 gives 0xFFFFFFFD.
    return weight * static_cast<std::uint32_t>(value);
}

std::int64_t SignExtended(std::uint32_t word)
{
    // The word is read as int32 before widening, so 0xFFFFFFFF becomes -1 in the key, not
    // 4294967295.
    return static_cast<std::int32_t>(word);
}

}

Texture::Texture(SceneObject* imageDefinition, bool renderTarget)
    : mImageDefinition(imageDefinition), mRenderTarget(renderTarget)
{
    // The key is computed from the default settings, so a texture that is never loaded still has
    // one.
    ComputeSettingsKey();
}

Texture::~Texture()
{
    // Each pass takes the first binding's renderer and expects the release function to remove that
    // binding.
    while (mBindings.GetQuantity() > 0)
    {
        Renderer* renderer = mBindings.Get(0)->GetRenderer();
        if (sRelease)
        {
            sRelease(renderer, this);
        }
        // A renderer without a texture manager leaves its binding: drop it here.
        if (mBindings.GetQuantity() > 0 && mBindings.Get(0)->GetRenderer() == renderer)
        {
            // This also covers the case where no release function is installed; without it the
            // loop would never end.
            mBindings.Remove(renderer);
        }
    }
}

void Texture::SetRendererFunctions(BindFunction bind, BindFunction release)
{
    // These are static and shared by every texture, so installing new functions affects the calls
    // of all textures.
    sBind = bind;
    sRelease = release;
}

void Texture::Bind(Renderer* renderer)
{
    if (sBind)
    {
        sBind(renderer, this);
    }
}

void Texture::ComputeSettingsKey()
{
    // The bias term is subtracted, so a bias of 1.0 (scaled to -83) adds 83. With the default
    // settings this word comes to 87 before the combine groups and 485 after them.
    std::uint32_t word1 = Weighted(1, mCorrectionHint) + Weighted(2, mApplyMode) + Weighted(3, mWrapS)
        + Weighted(5, mWrapT) + Weighted(7, mMagFilter) + Weighted(11, mMinFilter) + Weighted(13, mExtraSetting)
        - static_cast<std::uint32_t>(ScaledBias(mLodBias)) + Weighted(17, mCombineFuncRGB)
        + Weighted(19, mCombineFuncAlpha) + Weighted(73, mCombineScaleRGB) + Weighted(79, mCombineScaleAlpha);
    // With the default settings this word is 0 before the groups and 242 after them, since the
    // alpha operands {2, 2, 2} weigh 37, 41 and 43; the key is {485, 242, 0, 0}.
    std::uint32_t word2 = Weighted(1, mApplyMode) + Weighted(2, mCombineFuncRGB) + Weighted(3, mCombineFuncAlpha)
        + Weighted(47, mCombineScaleRGB) + Weighted(53, mCombineScaleAlpha);
    static constexpr std::uint32_t WORD1_WEIGHTS[4][3] = {{23, 29, 31}, {37, 41, 43}, {47, 53, 59}, {61, 67, 71}};
    static constexpr std::uint32_t WORD2_WEIGHTS[4][3] = {{5, 7, 11}, {13, 17, 19}, {23, 29, 31}, {37, 41, 43}};
    // The order of this array gives the rows of both weight tables.
    const int* const groups[4] = {mCombineSrcRGB, mCombineSrcAlpha, mCombineOpRGB, mCombineOpAlpha};
    for (int g = 0; g < 4; ++g)
    {
        for (int i = 0; i < 3; ++i)
        {
            word1 += Weighted(WORD1_WEIGHTS[g][i], groups[g][i]);
            word2 += Weighted(WORD2_WEIGHTS[g][i], groups[g][i]);
        }
    }
    mSettingsKey[0] = SignExtended(word1);
    mSettingsKey[1] = SignExtended(word2);
    // The extra setting goes into the key a second time, unweighted; the last word is always 0.
    mSettingsKey[2] = mExtraSetting;
    mSettingsKey[3] = 0;
}

Object* Texture::SearchObjectByName(const String& name)
{
    // The image definition is searched only when SceneObject's own search finds nothing.
    if (Object* found = SceneObject::SearchObjectByName(name))
    {
        return found;
    }
    return NameSearch::Find(mImageDefinition, name);
}

void Texture::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    // The texture's own matches are appended first, then the definition's.
    NameSearch::FindAll(mImageDefinition, name, objects);
}

void Texture::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    // These seven fields are read in the order of Save's list.
    int* const leading[7] = {&mCorrectionHint, &mApplyMode, &mWrapS, &mWrapT, &mMagFilter, &mMinFilter,
        &mExtraSetting};
    for (int* field : leading)
    {
        stream.Read4(*field);
    }
    float color[4];
    stream.ReadFloat4(color);
    mBlendColor = ColorRGBA(color[0], color[1], color[2], color[3]);
    stream.ReadFloat4(color);
    mBorderColor = ColorRGBA(color[0], color[1], color[2], color[3]);
    stream.Read4(mCombineFuncRGB);
    stream.Read4(mCombineFuncAlpha);
    stream.Read4Array(3, mCombineSrcRGB);
    stream.Read4Array(3, mCombineSrcAlpha);
    stream.Read4Array(3, mCombineOpRGB);
    stream.Read4Array(3, mCombineOpAlpha);
    stream.Read4(mCombineScaleRGB);
    stream.Read4(mCombineScaleAlpha);
    // The bias is reset before the conditional read, so a stream without a bias leaves 0 and not
    // an earlier value.
    mLodBias = 0.0f;
    if (HasLodBias(stream.GetVersion()))
    {
        stream.Read4(mLodBias);
    }
    // Only the id is recorded here, after SceneObject's ids; Link takes it in the same order once
    // the base has taken its own.
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
    // Every setting was replaced, so the key must be recomputed.
    ComputeSettingsKey();
}

void Texture::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    mImageDefinition = DynamicCast<SceneObject>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool Texture::Register(Stream& stream, Object* parent, const String* externalName)
{
    // When the texture is reached from a parent, its own name replaces the external one, and the
    // image definition is registered under that same name.
    const String* name = parent ? &GetName() : externalName;
    if (!SceneObject::Register(stream, parent, name))
    {
        return false;
    }
    if (mImageDefinition)
    {
        stream.Register(mImageDefinition, this, name);
    }
    return true;
}

void Texture::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    for (int field : {mCorrectionHint, mApplyMode, mWrapS, mWrapT, mMagFilter, mMinFilter, mExtraSetting})
    {
        stream.Write4(static_cast<std::int32_t>(field));
    }
    for (const ColorRGBA& color : {mBlendColor, mBorderColor})
    {
        const float values[4] = {color.r, color.g, color.b, color.a};
        stream.WriteFloat4(values);
    }
    stream.Write4(static_cast<std::int32_t>(mCombineFuncRGB));
    stream.Write4(static_cast<std::int32_t>(mCombineFuncAlpha));
    stream.Write4Array(3, mCombineSrcRGB);
    stream.Write4Array(3, mCombineSrcAlpha);
    stream.Write4Array(3, mCombineOpRGB);
    stream.Write4Array(3, mCombineOpAlpha);
    stream.Write4(static_cast<std::int32_t>(mCombineScaleRGB));
    stream.Write4(static_cast<std::int32_t>(mCombineScaleAlpha));
    stream.Write4(mLodBias);
    stream.WriteObjectPointer(mImageDefinition);
}

int Texture::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 212 + 16 * mBindings.GetMaxQuantity();
}

int Texture::GetDiskSize(const StreamVersion& version) const
{
    // 128 is 7 ints (28), two colours (32), 16 combine ints (64) and the definition's id (4); the
    // bias adds 4.
    return SceneObject::GetDiskSize(version) + (HasLodBias(version) ? 132 : 128);
}

}
