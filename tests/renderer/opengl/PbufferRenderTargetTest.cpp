/*
 * Tests the pbuffer render targets of the WGL renderer. It covers the attribute lists built for
 * pixel-format choice and pbuffer creation, refusal of bad sizes, a missing renderer or missing
 * extensions, and drawing into a target then reading its GL texture back. It also covers the
 * context switch at begin and end, cleanup after each injected platform failure, and how targets
 * end with texture release or renderer destruction. Faults come from Platform::GLFaults and are
 * reset in TearDown. WglCallCounter swaps one import-table entry for a counting function while it
 * lives.
 */
#include "renderer/opengl/PbufferRenderTarget.h"

#include "RendererFixture.h"
#include "foundation/object/SmartPointer.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "platform/Display.h"
#include "platform/GLFaults.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WGLConstants.h"
#include "scene/renderer/Effect.h"
#include "texturing/TextureManagerImpl.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Wm3;
using Platform::GLFaults::Step;

namespace
{

// The settings the renderer base makes a target with, mipmaps or not.
FrameBufferSettings BaseTargetSettings(int renderToTexture)
{
    FrameBufferSettings settings;
    settings.mColorFormat = 0;
    // Depth format 3 maps to 32 depth bits and buffering 1 to a double buffer, as the first case
    // of ThePixelFormatListFollowsTheSettings checks.
    settings.mDepthFormat = 3;
    settings.mStencilFormat = 0;
    settings.mBuffering = 1;
    settings.mMultisampling = 0;
    // Per ThePbufferListFollowsRenderToTexture, 1 asks for a 2D texture target without mipmaps and
    // 2 for one with mipmaps.
    settings.mRenderToTexture = renderToTexture;
    return settings;
}

// Counts the calls of one WGL entry point of the import table while it lives.
class WglCallCounter
{
public:
    // Keeps the entry's address per instance for restoring and in the static sOriginal that the
    // counting functions forward to, then zeroes sCalls. Because both statics are shared, a second
    // counter alive at once would overwrite them. Function::Pointer makes the counting function's
    // type match the entry's.
    template <class Function>
    WglCallCounter(Function& entry, typename Function::Pointer counting)
        : mEntry(entry), mOriginal(entry.GetAddress())
    {
        sOriginal = mOriginal;
        sCalls = 0;
        entry.SetAddress(reinterpret_cast<Platform::GLProc>(counting));
    }
    // Puts the real address back so later tests and the fixture's teardown reach the platform
    // directly.
    ~WglCallCounter() { mEntry.SetAddress(mOriginal); }
    WglCallCounter(const WglCallCounter&) = delete;
    WglCallCounter& operator=(const WglCallCounter&) = delete;

    // Static because the counting functions are plain function pointers with no object to carry
    // the original address or the count.
    static inline Platform::GLProc sOriginal = nullptr;
    static inline int sCalls = 0;

private:
    GLEntryPoint& mEntry;
    Platform::GLProc mOriginal;
};

// Counts the call, then forwards to the saved entry so pixel-format choice still works while it is
// counted.
WGLBool CountedChoosePixelFormat(WGLDeviceContext deviceContext, const int* integerAttributes,
    const float* floatAttributes, unsigned int maxFormats, int* formats, unsigned int* formatCount)
{
    ++WglCallCounter::sCalls;
    return reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(WglCallCounter::sOriginal)(
        deviceContext, integerAttributes, floatAttributes, maxFormats, formats, formatCount);
}

// Counts, then forwards to the real destroy so the pbuffer is still freed and the object counts
// stay exact.
WGLBool CountedDestroyPbuffer(WGLPbuffer pbuffer)
{
    ++WglCallCounter::sCalls;
    return reinterpret_cast<PFNWGLDESTROYPBUFFERARBPROC>(WglCallCounter::sOriginal)(pbuffer);
}

class PbufferRenderTargetTest : public RendererFixture
{
protected:
    void TearDown() override
    {
        // Cleared before the fixture's teardown so a failure still set after a failed assertion
        // cannot reach the renderer's destruction or the next test.
        Platform::GLFaults::Reset();
        RendererFixture::TearDown();
    }

    // A render-target texture of 32 x 16 texels in RGBA, filtered linearly or
    // through mipmaps.
    static SmartPointer<Texture> TargetTexture(int minFilter = Texture::MN_LINEAR)
    {
        SmartPointer<Texture> texture(new Texture(nullptr, true));
        texture->mTargetWidth = 32;
        texture->mTargetHeight = 16;
        texture->mTargetFormat = Image::RGBA8888;
        texture->mTargetInternalFormat = Image::RGBA8888;
        texture->mMinFilter = minFilter;
        return texture;
    }

    // Clears the texture's target with the colour.
    void DrawInto(Texture* texture, const ColorRGB& color)
    {
        // An ASSERT in a void helper only returns from the helper; the calling test carries on and
        // records the failure.
        ASSERT_TRUE(mRenderer->BeginRenderTarget(texture));
        mRenderer->SetBackgroundColor(color);
        mRenderer->ClearBackBuffer();
        mRenderer->EndRenderTarget();
    }

    GLuint TargetTextureName(Texture* texture) const
    {
        const RenderTarget* target = mRenderer->GetRenderTarget(texture);
        // There is no target before the first BeginRenderTarget, so 0 comes back, which is never a
        // GL texture name; the cast holds because this renderer's targets are pbuffer targets.
        return target ? static_cast<const PbufferRenderTarget*>(target)->GetTextureName() : 0;
    }

    // The RGBA texel (x, y) of a level of the GL texture.
    static std::array<unsigned char, 4> Texel(GLuint name, int level, int x, int y)
    {
        // The level's own size sizes the buffer: level 2 of a 32 x 16 texture is 8 x 4, so 128
        // bytes are read.
        GLint width = 0;
        GLint height = 0;
        Wm3::glBindTexture(GL_TEXTURE_2D, name);
        Wm3::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        Wm3::glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        std::vector<unsigned char> texels(static_cast<std::size_t>(width * height * 4) + 4);
        Wm3::glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        Wm3::glBindTexture(GL_TEXTURE_2D, 0);
        // Rows are width texels of 4 bytes; for (31, 15) at level 0 the offset is (15 * 32 + 31) *
        // 4 = 2044, the last texel.
        const std::size_t at = static_cast<std::size_t>((y * width + x) * 4);
        return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    }

    bool RendererContextIsCurrent() const
    {
        Platform::GLDevice device = 0;
        Platform::GLContext context = 0;
        // Both device and context must be the window's; either one belonging to a pbuffer means a
        // target is still current.
        return Platform::GetCurrentGLContext(device, context) && device == mRenderer->GetDevice()
            && context == mRenderer->GetContext();
    }
};

constexpr std::array<unsigned char, 4> RED{255, 0, 0, 255};
constexpr std::array<unsigned char, 4> GREEN{0, 255, 0, 255};

}

TEST(PbufferRenderTargetAttributes, ThePixelFormatListFollowsTheSettings)
{
    const std::vector<int> common = {WGL_SUPPORT_OPENGL_ARB, 1, WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB,
        WGL_TYPE_RGBA_ARB, WGL_RED_BITS_ARB, 8, WGL_GREEN_BITS_ARB, 8, WGL_BLUE_BITS_ARB, 8, WGL_ALPHA_BITS_ARB, 8};
    struct Case
    {
        int mDepth, mStencil, mBuffering, mMultisampling, mRenderToTexture;
        std::vector<int> mAfterColor;
    };
    // Traced through these cases: depth 0 adds nothing, 1 gives 16 bits, 2 gives 24, and 3 and 9
    // give 32. Stencil 1 adds 8 bits, 2 adds nothing; buffering only 1 adds a double buffer.
    // Multisampling 1 asks 2 samples and 7 asks 4, and render-to-texture 1 and 3 add RGBA binding.
    const Case cases[] = {
        // The base's settings: 32 depth bits, no stencil, double-buffered, one sample.
        {3, 0, 1, 0, 1, {WGL_DEPTH_BITS_ARB, 32, WGL_DOUBLE_BUFFER_ARB, 1, WGL_BIND_TO_TEXTURE_RGBA_ARB, 1}},
        {0, 0, 0, 0, 0, {}},
        {1, 1, 0, 0, 0, {WGL_DEPTH_BITS_ARB, 16, WGL_STENCIL_BITS_ARB, 8}},
        {2, 2, 2, 1, 0, {WGL_DEPTH_BITS_ARB, 24, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 2}},
        {9, 0, 0, 7, 3, {WGL_DEPTH_BITS_ARB, 32, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4,
                            WGL_BIND_TO_TEXTURE_RGBA_ARB, 1}},
    };
    for (const Case& c : cases)
    {
        FrameBufferSettings settings;
        settings.mDepthFormat = c.mDepth;
        settings.mStencilFormat = c.mStencil;
        settings.mBuffering = c.mBuffering;
        settings.mMultisampling = c.mMultisampling;
        settings.mRenderToTexture = c.mRenderToTexture;
        std::vector<int> expected = common;
        expected.insert(expected.end(), c.mAfterColor.begin(), c.mAfterColor.end());
        // WGL attribute lists end with a 0 key, so the whole list, terminator included, is
        // compared.
        expected.push_back(0);
        EXPECT_EQ(PbufferRenderTarget::GetPixelFormatAttributes(settings), expected)
            << "depth " << c.mDepth << " stencil " << c.mStencil << " buffering " << c.mBuffering
            << " multisampling " << c.mMultisampling << " render to texture " << c.mRenderToTexture;
    }
}

TEST(PbufferRenderTargetAttributes, ThePbufferListFollowsRenderToTexture)
{
    const int format[] = {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB};
    const int plane[] = {WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB};
    const int cube[] = {WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_CUBE_MAP_ARB};
    const int mipmaps[] = {WGL_MIPMAP_TEXTURE_ARB, 1};
    // Every list opens with the largest-pbuffer pair, then the given pairs, then the 0 terminator.
    auto list = [](std::initializer_list<const int*> pairs) {
        std::vector<int> attributes = {WGL_PBUFFER_LARGEST_ARB, 1};
        for (const int* pair : pairs)
        {
            attributes.insert(attributes.end(), pair, pair + 2);
        }
        attributes.push_back(0);
        return attributes;
    };
    // 1 and 2 target a 2D texture, 3 and 4 a cube map, and 2 and 4 add mipmaps; 0 binds nothing,
    // while 5 and -1 keep only the RGBA texture format with no target.
    const std::pair<int, std::vector<int>> cases[] = {{0, list({})}, {1, list({format, plane})},
        {2, list({format, plane, mipmaps})}, {3, list({format, cube})}, {4, list({format, cube, mipmaps})},
        {5, list({format})}, {-1, list({format})}};
    for (const auto& [renderToTexture, expected] : cases)
    {
        EXPECT_EQ(PbufferRenderTarget::GetPbufferAttributes(renderToTexture), expected) << renderToTexture;
    }
}

TEST_F(PbufferRenderTargetTest, NoSizeNoRendererOrNoPbuffersMakeNothing)
{
    SKIP_WITHOUT_RENDERER();
    const Platform::GLObjectCounts before = Platform::CountGLObjects();
    {
        // The three calls must fail before any pixel format is chosen: zero width, negative height
        // and a null renderer.
        WglCallCounter counter(Wm3::wglChoosePixelFormatARB, &CountedChoosePixelFormat);
        const FrameBufferSettings settings = BaseTargetSettings(1);
        EXPECT_EQ(PbufferRenderTarget::Create(settings, 0, 16, mRenderer.get()), nullptr);
        EXPECT_EQ(PbufferRenderTarget::Create(settings, 32, -1, mRenderer.get()), nullptr);
        EXPECT_EQ(PbufferRenderTarget::Create(settings, 32, 16, nullptr), nullptr);
        EXPECT_EQ(WglCallCounter::sCalls, 0) << "no platform call";
    }
    // A display without pbuffers leaves the groups incomplete.
    Platform::GLFaults::SetFailure(Step::OfferPbuffers, true);
    // Extensions are reloaded while the display offers no pbuffers, and the fault is cleared at
    // once so only this load sees it.
    Wm3::LoadWGLExtensions();
    Platform::GLFaults::Reset();
    EXPECT_EQ(GetExtensionStatus(WGLGroup::ARB_pbuffer), GLExtensionStatus::Incomplete);
    SmartPointer<Texture> texture = TargetTexture();
    EXPECT_FALSE(mRenderer->BeginRenderTarget(texture));
    // -1 is the index of a texture with no target, and the object counts show nothing was left
    // half made.
    EXPECT_EQ(texture->mRenderTargetIndex, -1);
    EXPECT_EQ(Platform::CountGLObjects(), before);
    // Reloading with faults cleared restores complete extension groups for the fixture's teardown
    // and later tests.
    Wm3::LoadWGLExtensions();
}

TEST_F(PbufferRenderTargetTest, RedDrawnIntoATargetReadsBackRedFromItsTexture)
{
    SKIP_WITHOUT_RENDERER();
    // The window is cleared green first so the PixelAt check below can show that drawing red into
    // the target left the window alone.
    mRenderer->SetBackgroundColor(ColorRGB(0.0f, 1.0f, 0.0f));
    mRenderer->ClearBackBuffer();
    // MN_LINEAR_LINEAR samples mipmaps, so that pass also checks the target fills levels above 0.
    for (int minFilter : {Texture::MN_LINEAR, Texture::MN_LINEAR_LINEAR})
    {
        SCOPED_TRACE(minFilter);
        SmartPointer<Texture> texture = TargetTexture(minFilter);
        DrawInto(texture, ColorRGB(1.0f, 0.0f, 0.0f));
        // After EndRenderTarget the window's context must be current again.
        EXPECT_TRUE(RendererContextIsCurrent());
        const GLuint name = TargetTextureName(texture);
        ASSERT_NE(name, 0u);
        // Its edges are clamped, never repeated.
        GLint wrap[2] = {};
        Wm3::glBindTexture(GL_TEXTURE_2D, name);
        Wm3::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap[0]);
        Wm3::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap[1]);
        Wm3::glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(wrap[0], GL_CLAMP_TO_EDGE);
        EXPECT_EQ(wrap[1], GL_CLAMP_TO_EDGE);
        EXPECT_EQ(Texel(name, 0, 0, 0), RED);
        // (31, 15) is the last texel of the 32 x 16 target, so both corners are covered.
        EXPECT_EQ(Texel(name, 0, 31, 15), RED);
        // Complete for its filter: the mipmaps are the image's too.
        if (minFilter == Texture::MN_LINEAR_LINEAR)
        {
            // Level 2 is 8 x 4 texels; red there means the levels were made from the drawn image.
            EXPECT_EQ(Texel(name, 2, 0, 0), RED);
        }
        // The window's frame is not drawn into.
        EXPECT_EQ(PixelAt(1, 1), (std::vector<unsigned char>{0, 255, 0}));

        // Drawn with the texture, a unit binds the target's GL texture.
        SmartPointer<Effect> effect(new Effect);
        effect->mTextures.Append(texture);
        // The bound name must be the target's texture, not one the texture manager made for the
        // texture.
        mRenderer->EnableTexture(0, 0, effect);
        EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(name));
        mRenderer->DisableTexture(0, 0, effect);

        // Drawn again, the texture takes the new image.
        DrawInto(texture, ColorRGB(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(Texel(name, 0, 16, 8), GREEN);
        // Each pass frees its target before its texture leaves scope.
        EXPECT_TRUE(mRenderer->ReleaseTextureRenderTarget(texture));
    }
}

TEST_F(PbufferRenderTargetTest, EnableAndDisableSwitchContexts)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture = TargetTexture();
    ASSERT_TRUE(mRenderer->BeginRenderTarget(texture));
    // Inside Begin the pbuffer's context is current, not the window's.
    EXPECT_FALSE(RendererContextIsCurrent());
    std::array<GLint, 4> viewport{};
    Wm3::glGetIntegerv(GL_VIEWPORT, viewport.data());
    // The viewport covers the target's 32 x 16 texels.
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 32, 16}));
    // The target is drawn through its front buffer.
    EXPECT_EQ(GetInteger(GL_DRAW_BUFFER), GL_FRONT);
    // A fresh context gets the default states, though the cache held them
    // already for the window's context.
    EXPECT_TRUE(Wm3::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    mRenderer->EndRenderTarget();
    // End brings back the window's context and its WIDTH x HEIGHT viewport.
    EXPECT_TRUE(RendererContextIsCurrent());
    Wm3::glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, WIDTH, HEIGHT}));

    // A context that cannot be made current leaves the current one as it was.
    Wm3::glViewport(1, 2, 3, 4);
    Platform::GLFaults::SetFailure(Step::MakeCurrent, true);
    // Begin still reports success when making current fails, but the window's context stays
    // current with its viewport untouched, through End as well; the fault is cleared in TearDown.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(texture));
    EXPECT_TRUE(RendererContextIsCurrent());
    Wm3::glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{1, 2, 3, 4}));
    mRenderer->EndRenderTarget();
    EXPECT_TRUE(RendererContextIsCurrent());
    Wm3::glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{1, 2, 3, 4}));
}

TEST_F(PbufferRenderTargetTest, AFailedStepFreesEveryObjectMade)
{
    SKIP_WITHOUT_RENDERER();
    const Platform::GLObjectCounts before = Platform::CountGLObjects();
    // Each step fails in turn; every time Begin must refuse, leave no target index, free what the
    // earlier steps made and keep the window's context current.
    for (Step step : {Step::ChoosePbufferFormat, Step::CreatePbuffer, Step::GetPbufferDevice, Step::CreateContext,
             Step::ShareObjects, Step::MakeCurrent})
    {
        SCOPED_TRACE(static_cast<int>(step));
        Platform::GLFaults::SetFailure(step, true);
        SmartPointer<Texture> texture = TargetTexture();
        EXPECT_FALSE(mRenderer->BeginRenderTarget(texture));
        // Cleared right after the attempt so the checks and the next step run without the fault.
        Platform::GLFaults::Reset();
        EXPECT_EQ(texture->mRenderTargetIndex, -1);
        EXPECT_EQ(Platform::CountGLObjects(), before);
        EXPECT_TRUE(RendererContextIsCurrent());
    }
    // A "largest" pbuffer smaller than asked is refused.
    Platform::GLFaults::SetPbufferShortfall(1);
    SmartPointer<Texture> texture = TargetTexture();
    EXPECT_FALSE(mRenderer->BeginRenderTarget(texture));
    EXPECT_EQ(Platform::CountGLObjects(), before);
    Platform::GLFaults::Reset();
    // The same texture succeeds once the fault is gone, so a refused attempt leaves it free to try
    // again.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(texture));
    mRenderer->EndRenderTarget();
    // The pbuffer outlives EndRenderTarget: it stays with the texture for later draws.
    EXPECT_EQ(Platform::CountGLObjects().mPbuffers, before.mPbuffers + 1);
}

TEST_F(PbufferRenderTargetTest, ReleasingTheTextureDestroysItsTargetOnce)
{
    SKIP_WITHOUT_RENDERER();
    const Platform::GLObjectCounts before = Platform::CountGLObjects();
    SmartPointer<Texture> texture = TargetTexture();
    TextureManagerImpl* manager = mRenderer->GetTextureManagerImpl();
    // Binding and updating first makes the manager own an upload, so its release has to reach the
    // target.
    manager->Bind(texture);
    manager->Update(false);
    ASSERT_TRUE(manager->IsUploaded(texture));
    DrawInto(texture, ColorRGB(1.0f, 0.0f, 0.0f));
    const GLuint name = TargetTextureName(texture);

    // The manager's release reaches the target, whose destruction releases the
    // texture from the manager again.
    WglCallCounter counter(Wm3::wglDestroyPbufferARB, &CountedDestroyPbuffer);
    manager->Release(texture);
    // Exactly one destroy, though release and destruction call into each other.
    EXPECT_EQ(WglCallCounter::sCalls, 1);
    EXPECT_EQ(texture->mRenderTargetIndex, -1);
    EXPECT_FALSE(manager->IsUploaded(texture));
    // The target's GL texture name is deleted with it.
    EXPECT_FALSE(Wm3::glIsTexture(name));
    EXPECT_EQ(Platform::CountGLObjects(), before);
    EXPECT_TRUE(RendererContextIsCurrent());
}

TEST_F(PbufferRenderTargetTest, TargetsEndWithTheirRenderer)
{
    SKIP_WITHOUT_RENDERER();
    const Platform::GLObjectCounts before = Platform::CountGLObjects();
    SmartPointer<Texture> kept = TargetTexture();
    DrawInto(kept, ColorRGB(1.0f, 0.0f, 0.0f));
    // A texture the program drops lives on with its target.
    {
        SmartPointer<Texture> dropped = TargetTexture();
        DrawInto(dropped, ColorRGB(1.0f, 0.0f, 0.0f));
    }
    // Two pbuffers are alive, the dropped texture's one among them.
    EXPECT_EQ(Platform::CountGLObjects().mPbuffers, before.mPbuffers + 2);

    // Destroying the renderer destroys both targets and clears the kept texture's index.
    mRenderer.reset();
    EXPECT_EQ(kept->mRenderTargetIndex, -1);
    EXPECT_EQ(Platform::CountGLObjects().mPbuffers, before.mPbuffers);

    // A renderer made again makes a target of its own.
    mRenderer = std::make_unique<WglRenderer>(mWindow, FrameBufferSettings(), WIDTH, HEIGHT,
        new TextureManagerImpl(0, true), 0);
    ASSERT_TRUE(mRenderer->IsInitialized());
    DrawInto(kept, ColorRGB(0.0f, 1.0f, 0.0f));
    // Index 0 because this is the new renderer's first target.
    EXPECT_EQ(kept->mRenderTargetIndex, 0);
    // Green shows the texture now reads from the new renderer's target, not the red one made
    // before.
    EXPECT_EQ(Texel(TargetTextureName(kept), 0, 0, 0), GREEN);
}
