/*
 * Creates and frees GL 2D textures for Texture objects and configures texture units: binding, the
 * texture environment (including the combine mode) and texture-coordinate generation. Creation
 * uploads the image levels past a number of skipped mip levels, skipping more while the base
 * exceeds mMaxTextureSize. It then stores the GL name in the ResourceId that ReleaseTexture later
 * reads back. The enable and SetTextureUnit paths bind a name found through the render target or
 * the texture manager, then call ApplyTextureEnvironment, which can downgrade a texture's apply
 * mode to replace. Generation modes that push a texture matrix in SetupGeneration are popped by
 * DisableTexGen for the same mode, and mTextureMatrixDepth and mModelViewDepth count those pushes.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "foundation/resource/ResourceId.h"
#include "foundation/logging/LogChannel.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "texturing/TextureManagerImpl.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/PbufferRenderTarget.h"
#include "renderer/opengl/PixelAlignment.h"
#include "renderer/opengl/RendererLog.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/states/ColorBufferState.h"

#include <algorithm>
#include <optional>

// Textures: creation with mipmap omission, release, the anisotropy limit, the
// texture environment of a unit and coordinate generation. Settings come from
// object files: a code outside its table leaves the GL setting it selects alone,
// and one among a texture's combine codes leaves its whole combine set-up out.

namespace Wm3
{

namespace
{

// The coordinate-generation mode of a projected shadow map.
constexpr int SHADOW_MAP_GENERATION = 4;

// A texture's environment fields that the shadow tint changes, kept to be put
// back: the texture belongs to the caster, not to the pass.
struct CombineSettings
{
    // Snapshots exactly the fields ApplyShadowTint writes. The combine scale codes are neither
    // changed by the tint nor saved here.
    static CombineSettings Of(const Texture& texture)
    {
        CombineSettings settings;
        settings.mApplyMode = texture.mApplyMode;
        settings.mBlendColor = texture.mBlendColor;
        settings.mFuncRGB = texture.mCombineFuncRGB;
        settings.mFuncAlpha = texture.mCombineFuncAlpha;
        std::copy_n(texture.mCombineSrcRGB, 3, settings.mSrcRGB);
        std::copy_n(texture.mCombineSrcAlpha, 3, settings.mSrcAlpha);
        std::copy_n(texture.mCombineOpRGB, 3, settings.mOpRGB);
        std::copy_n(texture.mCombineOpAlpha, 3, settings.mOpAlpha);
        return settings;
    }

    // EnableTexture calls this after ApplyTextureEnvironment, so the GL unit keeps the tint while
    // the Texture object gets its own settings back. Any apply-mode downgrade made during the
    // tinted pass is undone as well, because mApplyMode is restored.
    void RestoreTo(Texture& texture) const
    {
        texture.mApplyMode = mApplyMode;
        texture.mBlendColor = mBlendColor;
        texture.mCombineFuncRGB = mFuncRGB;
        texture.mCombineFuncAlpha = mFuncAlpha;
        std::copy_n(mSrcRGB, 3, texture.mCombineSrcRGB);
        std::copy_n(mSrcAlpha, 3, texture.mCombineSrcAlpha);
        std::copy_n(mOpRGB, 3, texture.mCombineOpRGB);
        std::copy_n(mOpAlpha, 3, texture.mCombineOpAlpha);
    }

    int mApplyMode = 0;
    ColorRGBA mBlendColor;
    int mFuncRGB = 0;
    int mFuncAlpha = 0;
    int mSrcRGB[3] = {};
    int mSrcAlpha[3] = {};
    int mOpRGB[3] = {};
    int mOpAlpha[3] = {};
};

// Combine: replace by the constant colour (the shadow colour, alpha 1) for RGB,
// the texture's alpha for alpha.
void ApplyShadowTint(Texture& texture, const Vector3f& color)
{
    texture.mApplyMode = Texture::AM_COMBINE;
    texture.mBlendColor = ColorRGBA(color.x, color.y, color.z, 1.0f);
    // The codes index COMBINE_FUNCTION, COMBINE_SOURCE and COMBINE_OPERAND. Function 0 is
    // GL_REPLACE, RGB source 2 is GL_CONSTANT, alpha source 0 is GL_TEXTURE, RGB operand 0 is
    // GL_SRC_COLOR and alpha operand 2 is GL_SRC_ALPHA.
    texture.mCombineFuncRGB = 0;
    texture.mCombineFuncAlpha = 0;
    std::fill_n(texture.mCombineSrcRGB, 3, 2);
    std::fill_n(texture.mCombineSrcAlpha, 3, 0);
    std::fill_n(texture.mCombineOpRGB, 3, 0);
    std::fill_n(texture.mCombineOpAlpha, 3, 2);
}

// The internal format is the storage format passed to the upload calls. The pixel format describes
// the client data and is used only for uncompressed uploads.
struct ImageFormat
{
    GLint mInternalFormat;
    GLenum mPixelFormat;
};

// By the image format number.
constexpr ImageFormat IMAGE_FORMATS[] = {{GL_RGB8, GL_RGB}, {GL_RGBA8, GL_RGBA}, {GL_ALPHA8, GL_ALPHA},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB}, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA}};
constexpr GLenum CORRECTION_HINT[] = {GL_FASTEST, GL_NICEST};
constexpr GLenum APPLY_MODE[] = {GL_REPLACE, GL_DECAL, GL_MODULATE, GL_BLEND, GL_ADD, GL_COMBINE};
// Indexed by the texture's wrap code; the same table serves S and T.
constexpr GLenum WRAP[] = {GL_CLAMP, GL_REPEAT, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE};
constexpr GLenum MAG_FILTER[] = {GL_NEAREST, GL_LINEAR};
constexpr GLenum MIN_FILTER[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
    GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
constexpr GLenum COMBINE_FUNCTION[] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE,
    GL_DOT3_RGB, GL_DOT3_RGBA};
constexpr GLenum COMBINE_SOURCE[] = {GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT, GL_PREVIOUS};
constexpr GLenum COMBINE_OPERAND[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// Scale codes 0, 1 and 2 give factors 1, 2 and 4. Any other code makes CombineSetUp::Of fail.
constexpr GLfloat COMBINE_SCALE[] = {1.0f, 2.0f, 4.0f};

// A generic form of the lookup, so one function serves GLenum, ImageFormat and GLfloat tables. It
// is empty for a code outside [0, N).
template <class T, std::size_t N>
std::optional<T> Lookup(const T (&table)[N], int code)
{
    if (code < 0 || code >= static_cast<int>(N))
    {
        return std::nullopt;
    }
    return table[code];
}

// Writes to whichever 2D texture is currently bound, so callers bind first. An empty value leaves
// that parameter as it was.
void SetParameter(GLenum name, std::optional<GLenum> value)
{
    if (value)
    {
        glTexParameteri(GL_TEXTURE_2D, name, static_cast<GLint>(*value));
    }
}

// Reading the error clears GL's error flag. A call placed after each step therefore blames only
// that step, provided the flag was clear beforehand.
void LogCreationError(const char* message)
{
    if (glGetError() != GL_NO_ERROR)
    {
        RendererLog().Error("%s", message);
    }
}

// The texture's GL name, 0 when the manager has none for it. The renderer's
// render targets are pbuffer targets: WglRenderer installs no others.
GLuint GetTextureName(const Renderer& renderer, const TextureManagerImpl* manager, Texture* texture)
{
    // A texture with a render target takes its name from the target, and the manager is asked only
    // otherwise. Without a manager or an entry the result stays 0, which callers treat as nothing
    // to bind.
    if (const RenderTarget* target = renderer.GetRenderTarget(texture))
    {
        return static_cast<const PbufferRenderTarget*>(target)->GetTextureName();
    }
    GLuint name = 0;
    if (manager)
    {
        manager->GetResource(texture, sizeof(name), &name);
    }
    return name;
}

void EnableGeneration(std::initializer_list<GLenum> coordinates, bool on)
{
    for (const GLenum coordinate : coordinates)
    {
        if (on)
        {
            glEnable(coordinate);
        }
        else
        {
            glDisable(coordinate);
        }
    }
}

// planeName is read only when a plane is given, so sphere-map callers pass 0 and nullptr.
void SetGeneration(GLenum coordinate, GLenum mode, GLenum planeName, const GLfloat* plane)
{
    glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
    if (plane)
    {
        glTexGenfv(coordinate, planeName, plane);
    }
}

// The GL values of a texture's combine codes; none when a code is outside its table.
struct CombineSetUp
{
    GLenum mFunctionRGB;
    GLenum mFunctionAlpha;
    GLenum mSourceRGB[3];
    GLenum mSourceAlpha[3];
    GLenum mOperandRGB[3];
    GLenum mOperandAlpha[3];
    GLfloat mScaleRGB;
    GLfloat mScaleAlpha;

    // The lookups run in && chains, so after the first miss the later Takes are skipped and their
    // fields stay zero from the value-initialised setUp. The whole result is then discarded. For
    // example, an RGB scale code of 3 fails before any source or operand is read.
    static std::optional<CombineSetUp> Of(const Texture& texture)
    {
        CombineSetUp setUp{};
        bool inTables = Take(COMBINE_FUNCTION, texture.mCombineFuncRGB, setUp.mFunctionRGB)
            && Take(COMBINE_FUNCTION, texture.mCombineFuncAlpha, setUp.mFunctionAlpha)
            && Take(COMBINE_SCALE, texture.mCombineScaleRGB, setUp.mScaleRGB)
            && Take(COMBINE_SCALE, texture.mCombineScaleAlpha, setUp.mScaleAlpha);
        for (int i = 0; i < 3; ++i)
        {
            inTables = inTables && Take(COMBINE_SOURCE, texture.mCombineSrcRGB[i], setUp.mSourceRGB[i])
                && Take(COMBINE_SOURCE, texture.mCombineSrcAlpha[i], setUp.mSourceAlpha[i])
                && Take(COMBINE_OPERAND, texture.mCombineOpRGB[i], setUp.mOperandRGB[i])
                && Take(COMBINE_OPERAND, texture.mCombineOpAlpha[i], setUp.mOperandAlpha[i]);
        }
        return inTables ? std::optional<CombineSetUp>(setUp) : std::nullopt;
    }

    // Stores T() on a miss and reports whether the code was found, so it can sit inside an &&
    // chain.
    template <class T, std::size_t N>
    static bool Take(const T (&table)[N], int code, T& value)
    {
        const std::optional<T> found = Lookup(table, code);
        value = found.value_or(T());
        return found.has_value();
    }
};

}

// ---- creation and release ------------------------------------------------------

ResourceId& OpenGLRenderer::CreateDepthTexture(ResourceId& id, Texture* texture)
{
    // A null texture or a non-positive depth map size returns id untouched, and no GL name is
    // made.
    const int size = texture ? texture->GetDepthMapSize() : 0;
    if (size <= 0)
    {
        return id;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // A square depth texture with no initial data. Nearest filtering and edge clamping are fixed
    // here and not taken from the Texture's codes.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGetError();
    // Clear then Set replaces whatever id held with the bytes of the new name.
    id.Clear();
    id.Set(sizeof(name), &name);
    return id;
}

ResourceId& OpenGLRenderer::CreateTexture(ResourceId& id, Texture* texture, Image* image, int skippedLevels)
{
    // Colour writes are forced on during creation, and ReapplyColorBufferState at the end restores
    // the renderer's colour-buffer state. The check that follows reports errors left by earlier
    // calls, not by this creation.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (glGetError() != GL_NO_ERROR)
    {
        RendererLog().Error("OpenGLRenderer::CreateTexture found old error!");
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    LogCreationError("OpenGLRenderer::CreateTexture glGenTextures/glBindTexture failed");

    if (image)
    {
        const int imageWidth = image->GetWidth(0);
        const int imageHeight = image->GetHeight(0);
        // Halves both sides until each fits mMaxTextureSize and counts the halvings. For example,
        // 4096 x 1024 with a limit of 2048 halves once, giving count 1.
        int width = std::max(imageWidth, 1);
        int height = std::max(imageHeight, 1);
        int count = 0;
        while (width > mMaxTextureSize || height > mMaxTextureSize)
        {
            width /= 2;
            height /= 2;
            ++count;
        }
        // The larger of the requested skip and the needed halvings. For example, skippedLevels 2
        // with count 1 skips two levels.
        const int skip = std::max(skippedLevels, count);
        if (imageWidth > mMaxTextureSize)
        {
            LogInfo("Warning: texture width > graphics card capabilities, shrinking by %i miplevels", skip);
        }
        if (imageHeight > mMaxTextureSize)
        {
            LogInfo("Warning: texture height > graphics card capabilities, shrinking by %i miplevels", skip);
        }
        const int levelCount = image->GetLevelQuantity();
        // A single-level image is switched to linear minification on the Texture itself, because
        // there are no mipmaps to sample.
        if (levelCount == 1)
        {
            texture->mMinFilter = Texture::MN_LINEAR;
        }
        // Without mipmaps, and when every level would be skipped, one level: the
        // smallest the image has past the skipped ones.
        int levels = levelCount - skip;
        // For example, 8 image levels with skip 3 upload 5 levels. With skip 10 the count is -2,
        // which becomes 1.
        if (texture->mMinFilter == Texture::MN_NEAREST || texture->mMinFilter == Texture::MN_LINEAR || levels < 1)
        {
            levels = 1;
        }
        const auto format = Lookup(IMAGE_FORMATS, image->GetFormat());
        // An unknown format, or an image with no levels, uploads nothing. The GL name is still
        // created, configured and stored in id.
        if (!format || levelCount == 0)
        {
            RendererLog().Error("OpenGLRenderer::CreateTexture: image '%s' has no format or no levels",
                image->GetName().GetText());
            levels = 0;
        }
        // The alignment other code relies on comes back after the upload.
        const PixelAlignment unpacking(GL_UNPACK_ALIGNMENT);
        for (int i = 0; i < levels; ++i)
        {
            // For example, 4 image levels with skip 6 read image level 3 into GL level 0.
            const int source = std::clamp(skip + i, 0, levelCount - 1);
            const int levelWidth = image->GetWidth(source);
            const int levelHeight = image->GetHeight(source);
            // A level without data (a file may give any sides and no pixels) gets
            // no storage, nor do the smaller ones: what the driver holds stays
            // within what the image holds.
            if (!image->GetData(source))
            {
                break;
            }
            if (image->IsCompressed())
            {
                // Whole 4 x 4 blocks, whatever the level's sides.
                glCompressedTexImage2D(GL_TEXTURE_2D, i, static_cast<GLenum>(format->mInternalFormat), levelWidth,
                    levelHeight, 0, static_cast<GLsizei>(image->GetLevelByteCount(source)), image->GetData(source));
                LogCreationError("OpenGLRenderer::CreateTexture glCompressedTexImage2D failed");
                // Compressed data skips the alignment change, which matters only for uncompressed
                // rows.
                continue;
            }
            // An alignment of 1 lets rows whose byte length is not a multiple of 4 be read without
            // padding. For example, a 3-pixel RGB row is 9 bytes.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            LogCreationError("OpenGLRenderer::CreateTexture glPixelStorei failed");
            glTexImage2D(GL_TEXTURE_2D, i, format->mInternalFormat, levelWidth, levelHeight, 0, format->mPixelFormat,
                GL_UNSIGNED_BYTE, image->GetData(source));
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR)
            {
                RendererLog().Error("OpenGLRenderer::CreateTexture glTexImage2D failed with e=%d. level=%d, "
                                    "format=%d, widht=%d, height=%d",
                    static_cast<int>(error), i, format->mInternalFormat, levelWidth, levelHeight);
            }
        }
    }
    else
    {
        // Without an image, storage of mTargetWidth by mTargetHeight with no data is allocated,
        // but only when both format codes index IMAGE_FORMATS.
        const auto internalFormat = Lookup(IMAGE_FORMATS, texture->mTargetFormat);
        const auto pixelFormat = Lookup(IMAGE_FORMATS, texture->mTargetInternalFormat);
        if (internalFormat && pixelFormat)
        {
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat->mInternalFormat, texture->mTargetWidth,
                texture->mTargetHeight, 0, pixelFormat->mPixelFormat, GL_UNSIGNED_BYTE, nullptr);
        }
        LogCreationError("OpenGLRenderer::CreateTexture glTexImage2D failed");
    }

    // These apply to the new texture, which is still bound. Out-of-range wrap or filter codes
    // leave GL's defaults.
    SetParameter(GL_TEXTURE_WRAP_S, Lookup(WRAP, texture->mWrapS));
    SetParameter(GL_TEXTURE_WRAP_T, Lookup(WRAP, texture->mWrapT));
    LogCreationError("OpenGLRenderer::CreateTexture glTexParameteri/GL_TEXTURE_WRAP failed");
    SetTextureFilters(*texture);
    // A zero limit, which SetMaxAnisotropy leaves when the extension is not loaded, skips the
    // call.
    if (mMaxAnisotropy != 0)
    {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(mMaxAnisotropy));
    }
    const ColorRGBA& border = texture->mBorderColor;
    // A border colour with every component at -1 means none is set. Any other value is written.
    if (border != ColorRGBA(-1.0f, -1.0f, -1.0f, -1.0f))
    {
        const GLfloat color[4] = {border.r, border.g, border.b, border.a};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, color);
        if (glGetError() != GL_NO_ERROR)
        {
            LogError("OpenGLRenderer::CreateTexture glTexParameteri/GL_TEXTURE_BORDER_COLOR failed");
        }
    }

    // The 2D binding goes back to 0 only after every parameter is set, so later glTexParameter
    // calls do not reach this texture.
    id.Clear();
    id.Set(sizeof(name), &name);
    ReapplyColorBufferState();
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

// Deletes the stored name if it is non-zero and writes 0 back, so a second release deletes
// nothing. The result is true only for a render-target texture whose target release succeeds; a
// plain texture returns false even after its name is deleted.
bool OpenGLRenderer::ReleaseTexture(ResourceId& id, Texture* texture)
{
    GLuint name = 0;
    id.Get(sizeof(name), &name);
    if (name != 0)
    {
        glDeleteTextures(1, &name);
        name = 0;
        id.Set(sizeof(name), &name);
    }
    return texture && texture->IsRenderTarget() && ReleaseTextureRenderTarget(texture);
}

void OpenGLRenderer::SetTextureFilters(const Texture& texture)
{
    // Acts on the bound texture, and codes outside the tables leave the filters unchanged.
    SetParameter(GL_TEXTURE_MAG_FILTER, Lookup(MAG_FILTER, texture.mMagFilter));
    SetParameter(GL_TEXTURE_MIN_FILTER, Lookup(MIN_FILTER, texture.mMinFilter));
}

void OpenGLRenderer::SetMaxAnisotropy(int value)
{
    if (GetExtensionStatus(GLGroup::EXT_texture_filter_anisotropic) == GLExtensionStatus::NotLoaded)
    {
        mMaxAnisotropy = 0;
        return;
    }
    GLfloat largest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    // Clamps the request to the driver's maximum, truncated to int. For example, a request of 16
    // with a driver maximum of 8.0 stores 8.
    mMaxAnisotropy = std::min(value, static_cast<int>(largest));
}

// ---- texture units ----------------------------------------------------------------

void OpenGLRenderer::SetActiveTextureUnit(int unit)
{
    // Switches both the client-side unit used by vertex arrays and the server-side unit. Each uses
    // the core entry point when it is loaded and the ARB one otherwise; if neither is loaded, that
    // side stays on its current unit.
    const GLenum texture = GL_TEXTURE0 + static_cast<GLenum>(unit);
    if (glClientActiveTexture)
    {
        glClientActiveTexture(texture);
    }
    else if (glClientActiveTextureARB)
    {
        glClientActiveTextureARB(texture);
    }
    if (glActiveTexture)
    {
        glActiveTexture(texture);
    }
    else if (glActiveTextureARB)
    {
        glActiveTextureARB(texture);
    }
}

void OpenGLRenderer::ApplyTextureEnvironment(Texture* texture, const Texture* previous, const char* prefix)
{
    // With a previous texture, the perspective hint and the LOD bias are written only when they
    // differ from that texture's. With nullptr they are always written.
    if (!previous || previous->mCorrectionHint != texture->mCorrectionHint)
    {
        if (const auto hint = Lookup(CORRECTION_HINT, texture->mCorrectionHint))
        {
            glHint(GL_PERSPECTIVE_CORRECTION_HINT, *hint);
        }
    }
    const ColorRGBA& blend = texture->mBlendColor;
    const GLfloat blendColor[4] = {blend.r, blend.g, blend.b, blend.a};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, blendColor);
    if (mLodBiasSupported && (!previous || previous->mLodBias != texture->mLodBias))
    {
        // Clears pending errors so the check blames only this call. After one failure,
        // mLodBiasSupported stays false and the bias is not tried again.
        glGetError();
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, texture->mLodBias);
        if (glGetError() != GL_NO_ERROR)
        {
            mLodBiasSupported = false;
            LogError("%s: card does not support GL_TEXTURE_LOD_BIAS", prefix);
        }
    }

    // Only the mode a driver cannot do falls back to replace.
    if (texture->mApplyMode == Texture::AM_COMBINE
        && (!IsExtensionComplete(GLGroup::VERSION_1_3) || !mCombineSupported))
    {
        // The downgrade is written into the Texture, so later draws of it use replace without
        // checking again.
        texture->mApplyMode = Texture::AM_REPLACE;
    }
    if (texture->mApplyMode == Texture::AM_ADD && !IsExtensionComplete(GLGroup::ARB_texture_env_add))
    {
        texture->mApplyMode = Texture::AM_REPLACE;
    }
    // Non-combine modes map through APPLY_MODE. An out-of-range code writes nothing and keeps the
    // unit's current mode.
    if (texture->mApplyMode != Texture::AM_COMBINE)
    {
        if (const auto mode = Lookup(APPLY_MODE, texture->mApplyMode))
        {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(*mode));
        }
        return;
    }

    // Raises the third alpha operand code to at least 2 (GL_SRC_ALPHA), so codes 0 and 1 never
    // reach that slot. The change is stored in the Texture.
    texture->mCombineOpAlpha[2] = std::max(texture->mCombineOpAlpha[2], 2);
    const std::optional<CombineSetUp> setUp = CombineSetUp::Of(*texture);
    if (!setUp)
    {
        // A code outside its table (an object file's) leaves this texture's combine
        // set-up out; the unit and the other textures keep theirs.
        return;
    }
    // Clears earlier errors so the first checked environment write is not blamed for them.
    glGetError();
    // Every environment write is checked. Any error clears mCombineSupported, which sends this
    // texture and every later combine texture down the replace path.
    const auto set = [this](GLenum name, GLenum value) {
        glTexEnvi(GL_TEXTURE_ENV, name, static_cast<GLint>(value));
        if (glGetError() != GL_NO_ERROR)
        {
            mCombineSupported = false;
        }
    };
    set(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    set(GL_COMBINE_RGB, setUp->mFunctionRGB);
    set(GL_COMBINE_ALPHA, setUp->mFunctionAlpha);
    // Indexed in step with setUp's three-element arrays, so slot i of each source and operand list
    // sets argument i.
    static constexpr GLenum SOURCE_RGB[] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
    static constexpr GLenum SOURCE_ALPHA[] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
    static constexpr GLenum OPERAND_RGB[] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    static constexpr GLenum OPERAND_ALPHA[] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    for (int i = 0; i < 3; ++i)
    {
        set(SOURCE_RGB[i], setUp->mSourceRGB[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        set(SOURCE_ALPHA[i], setUp->mSourceAlpha[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        set(OPERAND_RGB[i], setUp->mOperandRGB[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        set(OPERAND_ALPHA[i], setUp->mOperandAlpha[i]);
    }
    const auto scale = [this](GLenum name, GLfloat value) {
        glTexEnvf(GL_TEXTURE_ENV, name, value);
        if (glGetError() != GL_NO_ERROR)
        {
            mCombineSupported = false;
        }
    };
    scale(GL_RGB_SCALE, setUp->mScaleRGB);
    scale(GL_ALPHA_SCALE, setUp->mScaleAlpha);
    // Combine parameters written before the failure stay on the unit, but the replace mode ignores
    // them.
    if (!mCombineSupported)
    {
        LogError("%s: Error on setting up combine mode, falling back", prefix);
        // The unit does what the texture now asks for: replace.
        texture->mApplyMode = Texture::AM_REPLACE;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
}

// Selects the unit even when nothing gets bound. The texture index is clamped: index 5 with 2
// textures uses texture 1. UVs are enabled only for an index that lies within mUVs.
void OpenGLRenderer::EnableTexture(int unit, int index, Effect* effect)
{
    SetActiveTextureUnit(unit);
    const int count = effect->mTextures.GetQuantity();
    if (count == 0)
    {
        return;
    }
    Texture* texture = effect->mTextures[std::clamp(index, 0, count - 1)].Get();
    if (!texture)
    {
        return;
    }
    // In a shadow map's depth pass a caster shows only its first texture, in the
    // shadow colour with the texture's alpha.
    const ShadowMapEffect* shadowMap = DynamicCast<ShadowMapEffect>(mNodeEffect);
    const bool tinted = shadowMap && shadowMap->mPass == ShadowMapEffect::DEPTH_PASS;
    if (tinted && index > 0)
    {
        return;
    }
    // Holds the caster's settings only in the depth pass. The tint goes on the Texture object so
    // ApplyTextureEnvironment reads it, and it is undone at the end.
    std::optional<CombineSettings> untinted;
    if (tinted)
    {
        untinted = CombineSettings::Of(*texture);
        ApplyShadowTint(*texture, shadowMap->mShadowColor);
    }
    if (index >= 0 && index < effect->mUVs.GetQuantity() && effect->mUVs[index])
    {
        EnableUVs(effect->mUVs[index].Get());
    }
    glEnable(GL_TEXTURE_2D);
    // A name of 0 skips the bind, so the unit keeps its current binding.
    if (const GLuint name = GetTextureName(*this, mTextures, texture))
    {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    // previous is nullptr, so the hint and LOD bias are written every time.
    ApplyTextureEnvironment(texture, nullptr, "OpenGLRenderer");
    // A receiver's own shadow texture is projected as well, not only a node
    // effect's.
    if (shadowMap && !tinted && texture->mTexGenMode == SHADOW_MAP_GENERATION)
    {
        SetupShadowProjection(*shadowMap);
    }
    if (untinted)
    {
        untinted->RestoreTo(*texture);
    }
    glGetError();
}

// UVs are disabled for the same index range EnableTexture enables them for. Shadow-map generation
// is turned off only while the node effect is a shadow map, which matches the cases where it was
// turned on.
void OpenGLRenderer::DisableTexture(int unit, int index, Effect* effect)
{
    SetActiveTextureUnit(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    SetActiveTextureUnit(unit);
    if (effect && index >= 0 && index < effect->mUVs.GetQuantity() && effect->mUVs[index])
    {
        DisableUVs(effect->mUVs[index].Get());
    }
    const int count = effect ? effect->mTextures.GetQuantity() : 0;
    const Texture* texture = count > 0 ? effect->mTextures[std::clamp(index, 0, count - 1)].Get() : nullptr;
    if (texture && texture->mTexGenMode == SHADOW_MAP_GENERATION && DynamicCast<ShadowMapEffect>(mNodeEffect))
    {
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, false);
    }
}

// Does nothing when the unit's record from GetBoundTexture already holds this texture. nullptr
// unbinds the unit and disables texturing. The previous texture lets ApplyTextureEnvironment skip
// unchanged hint and LOD bias writes.
void OpenGLRenderer::SetTextureUnit(int unit, Texture* texture)
{
    const Texture* previous = GetBoundTexture(unit);
    if (texture == previous)
    {
        return;
    }
    SetActiveTextureUnit(unit);
    SetBoundTexture(unit, texture);
    if (!texture)
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glGetError();
        return;
    }
    glEnable(GL_TEXTURE_2D);
    if (const GLuint name = GetTextureName(*this, mTextures, texture))
    {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    ApplyTextureEnvironment(texture, previous, "OpenGLRenderer2");
    glGetError();
}

void OpenGLRenderer::EnableLockableTexture(int unit, int index, LockableEffect* effect)
{
    SetActiveTextureUnit(unit);
    const int count = effect ? effect->GetTextureQuantity() : 0;
    const int clamped = std::clamp(index, 0, count - 1);
    Texture* texture = count > 0 ? effect->mTextures[clamped].Get() : nullptr;
    if (!texture)
    {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    if (const GLuint name = GetTextureName(*this, mTextures, texture))
    {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    // Unlike EnableTexture, this records the texture for the unit, so a following SetTextureUnit
    // with the same texture does nothing.
    SetBoundTexture(unit, texture);
    ApplyTextureEnvironment(texture, nullptr, "OpenGLRenderer2");
    // Recorded as the lockable path records it, so that the unit's next set-up or
    // the scene's end undoes it.
    EnableLockableTextureCoordinates(unit, clamped, effect);
    glGetError();
}

void OpenGLRenderer::DisableLockableTexture(int unit, int, LockableEffect*)
{
    // Resets only the unit's binding and its 2D enable.
    SetActiveTextureUnit(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    SetActiveTextureUnit(unit);
}

// ---- coordinate generation ------------------------------------------------------

void OpenGLRenderer::PushTextureMatrix()
{
    // Pushes on the active unit's texture stack, counts the push and starts from identity, so the
    // transforms that follow build a fresh matrix. The matrix mode is left at GL_TEXTURE, and
    // callers switch back themselves.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    ++mTextureMatrixDepth;
    glLoadIdentity();
}

void OpenGLRenderer::SetTextureMatrix(int unit, LockableEffect* effect)
{
    const int count = effect ? effect->mTransforms.GetQuantity() : 0;
    if (count == 0)
    {
        return;
    }
    // The transform is picked by unit and clamped to the list, so unit 3 with 2 transforms uses
    // transform 1.
    const Matrix4f matrix = effect->mTransforms[std::clamp(unit, 0, count - 1)].GetTextureMatrix();
    GLfloat columns[16];
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // glMultMatrixf expects column-major order, so element (row 1, column 0) goes to
            // columns[1]. Since the push loads identity, the multiply makes the texture matrix
            // exactly this transform.
            columns[4 * column + row] = matrix(row, column);
        }
    }
    SetActiveTextureUnit(unit);
    PushTextureMatrix();
    glMultMatrixf(columns);
}

// Pops the active unit's texture stack and leaves the mode at GL_TEXTURE. Each call must match one
// earlier push on the same unit.
void OpenGLRenderer::RestoreTextureMatrix(int unit)
{
    SetActiveTextureUnit(unit);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    --mTextureMatrixDepth;
}

void OpenGLRenderer::SetupTexGen(int unit, int index, Effect* effect)
{
    // Unlike EnableTexture, the index is not clamped: an index outside the list, or a null
    // texture, sets nothing up.
    if (!effect || index < 0 || index >= effect->mTextures.GetQuantity() || !effect->mTextures[index])
    {
        return;
    }
    SetupGeneration(unit, effect->mTextures[index]->mTexGenMode, false);
}

void OpenGLRenderer::SetupLockableTexGen(int unit, int index, LockableEffect* effect)
{
    if (!effect || index < 0 || index >= effect->GetTextureQuantity() || !effect->mTextures[index])
    {
        return;
    }
    SetupGeneration(unit, effect->mTextures[index]->mTexGenMode, true);
}

// Modes 2, 3 and 5 push a texture matrix, which DisableTexGen pops for the same modes. Mode 4
// pushes and pops on the modelview stack inside SetupShadowProjection. Unknown modes do nothing.
void OpenGLRenderer::SetupGeneration(int unit, int mode, bool lockable)
{
    SetActiveTextureUnit(unit);
    static constexpr GLfloat PLANE_X[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    static constexpr GLfloat PLANE_Y[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    static constexpr GLfloat PLANE_Z[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr GLfloat PLANE_W[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    switch (mode)
    {
    case 0:
        // The lockable path leaves generation as the unit's last set-up left it.
        if (!lockable)
        {
            EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, false);
        }
        break;
    case 1:
        // S and T come from the sphere map, and R and Q keep their previous enable state.
        SetGeneration(GL_S, GL_SPHERE_MAP, 0, nullptr);
        SetGeneration(GL_T, GL_SPHERE_MAP, 0, nullptr);
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, true);
        break;
    case 2:
        // A projector at the origin looking down z with the default parallel
        // camera's frustum; the projected-texture effect brings its own.
        SetGeneration(GL_S, GL_EYE_LINEAR, GL_EYE_PLANE, PLANE_X);
        SetGeneration(GL_T, GL_EYE_LINEAR, GL_EYE_PLANE, PLANE_Y);
        SetGeneration(GL_R, GL_EYE_LINEAR, GL_EYE_PLANE, PLANE_Z);
        SetGeneration(GL_Q, GL_EYE_LINEAR, GL_EYE_PLANE, PLANE_W);
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, true);
        // The texture matrix is bias(0.5) times scale(0.5) times frustum times flip, mapping
        // projected coordinates from [-1, 1] to [0, 1]. For example, a point projecting to x = -1
        // gets s = 0.5 * -1 + 0.5 = 0.
        PushTextureMatrix();
        glTranslatef(0.5f, 0.5f, 0.0f);
        glScalef(0.5f, 0.5f, 1.0f);
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1.0, 2.0);
        // The look from the origin towards +z with y up.
        glScalef(-1.0f, 1.0f, -1.0f);
        break;
    case 3:
    {
        // The alpha-spot effect brings its scale; without it the scale is 1.
        SetGeneration(GL_S, GL_EYE_LINEAR, GL_EYE_PLANE, PLANE_X);
        // T is generated from eye-space z, so the texture lies on the x-z plane.
        SetGeneration(GL_T, GL_EYE_LINEAR, GL_EYE_PLANE, PLANE_Z);
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, true);
        PushTextureMatrix();
        glTranslatef(0.5f, 0.5f, 0.0f);
        const Camera* camera = GetCamera();
        const Vector3f eye = camera ? camera->GetWorldLocation() : Vector3f(0.0f, 0.0f, 0.0f);
        // For example, a camera at (2, 5, 3) shifts the generated (s, t) by (0.5 - 2, 0.5 - 3) =
        // (-1.5, -2.5). Without a camera only the 0.5 offset remains.
        glTranslatef(-eye.x, -eye.z, 0.0f);
        break;
    }
    case SHADOW_MAP_GENERATION:
        // This runs only when the node effect is a shadow map; otherwise mode 4 sets nothing.
        if (const ShadowMapEffect* shadowMap = DynamicCast<ShadowMapEffect>(mNodeEffect))
        {
            SetupShadowProjection(*shadowMap);
        }
        break;
    case 5:
        SetGeneration(GL_S, GL_OBJECT_LINEAR, GL_OBJECT_PLANE, PLANE_X);
        SetGeneration(GL_T, GL_OBJECT_LINEAR, GL_OBJECT_PLANE, PLANE_Z);
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, true);
        PushTextureMatrix();
        // S and T come from object-space x and z, scaled by 0.3, so s reaches 1 at x of about
        // 3.33.
        glScalef(0.3f, 0.3f, 0.3f);
        break;
    default:
        break;
    }
}

void OpenGLRenderer::SetupShadowProjection(const ShadowMapEffect& effect)
{
    // GL transforms eye planes by the inverse of the modelview matrix in force when glTexGenfv is
    // called. That is why mMatrices[3] is loaded only while the planes are set, and the previous
    // modelview is then popped back.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ++mModelViewDepth;
    glLoadMatrixf(effect.mMatrices[3].GetData());
    static constexpr GLenum COORDINATES[] = {GL_S, GL_T, GL_R, GL_Q};
    for (int i = 0; i < 4; ++i)
    {
        // Consecutive groups of four floats in mMatrices[4]'s data become the S, T, R and Q
        // planes.
        SetGeneration(COORDINATES[i], GL_EYE_LINEAR, GL_EYE_PLANE, &effect.mMatrices[4].GetData()[4 * i]);
    }
    EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, true);
    glPopMatrix();
    --mModelViewDepth;
}

void OpenGLRenderer::DisableTexGen(int unit, int mode)
{
    // A mode of -1 takes the mode recorded in mTexGenModes for the unit and resets that record to
    // 0.
    if (mode == -1)
    {
        mode = mTexGenModes[unit];
        mTexGenModes[unit] = 0;
    }
    SetActiveTextureUnit(unit);
    // Each case undoes what SetupGeneration did for the same mode. Modes 2, 3 and 5 pop the
    // texture matrix and put the mode back to GL_MODELVIEW, while 1 and 4 only disable generation.
    switch (mode)
    {
    case 1:
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, false);
        break;
    case 2:
        RestoreTextureMatrix(unit);
        glMatrixMode(GL_MODELVIEW);
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, false);
        break;
    case 3:
    case 5:
        RestoreTextureMatrix(unit);
        glMatrixMode(GL_MODELVIEW);
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, false);
        break;
    case 4:
        EnableGeneration({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, false);
        break;
    default:
        break;
    }
}

}
