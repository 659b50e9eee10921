/*
 * Tests the OpenGL renderer's two-pass shadow map: a first pass draws the shadow casters from a
 * light camera into the shadow texture, and a second pass draws the scene from the viewer. The
 * fixture builds a ground quad, a raised caster quad, a directional light and a viewer in SetUp.
 * Prepare attaches the ShadowMapEffect to the scene node, so each test calls it after changing the
 * setup and before DrawFrame. Tests watch each draw through DrawProbe's mDuringDraw hook and tell
 * the passes apart by whether the renderer's current camera is the viewer.
 */
#include "DrawProbe.h"
#include "PreDrawEdit.h"
#include "RendererFixture.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "effects/texture/TextureEffect.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "renderer/opengl/GLImports.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/states/FogState.h"
#include "scene/states/ShadowState.h"
#include "texturing/TextureManagerImpl.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Wm3;

namespace
{

// The light camera's viewport fractions derive from these: 512 / 800 = 0.64 across and 512 / 600
// up.
constexpr int FRAME_WIDTH = 800;
constexpr int FRAME_HEIGHT = 600;

// A quad in the plane z over [x0, x1] x [y0, y1], facing +z.
SmartPointer<TriMesh> Quad(const char* name, float x0, float y0, float x1, float y1, float z)
{
    // Counterclockwise from (x0, y0) seen from +z, so triangles 0-1-2 and 0-2-3 both face +z.
    auto* corners = new Vector3f[4]{Vector3f(x0, y0, z), Vector3f(x1, y0, z), Vector3f(x1, y1, z), Vector3f(x0, y1, z)};
    auto* triangles = new int[6]{0, 1, 2, 0, 2, 3};
    SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray(4, corners), new IntArray(6, triangles), false, false));
    mesh->SetName(String(name));
    return mesh;
}

// A texture of the size with no image: GL makes its storage.
SmartPointer<Texture> BlankTexture(int width, int height)
{
    SmartPointer<Texture> texture(new Texture);
    texture->mTargetWidth = width;
    texture->mTargetHeight = height;
    texture->mTargetFormat = Image::RGBA8888;
    texture->mTargetInternalFormat = Image::RGBA8888;
    texture->mMinFilter = Texture::MN_NEAREST;
    texture->mMagFilter = Texture::MG_NEAREST;
    return texture;
}

// Wraps the texture in a new TextureEffect as its only texture.
SmartPointer<Effect> Textured(Texture* texture)
{
    SmartPointer<Effect> effect(new TextureEffect);
    effect->mTextures.Append(SmartPointer<Texture>(texture));
    return effect;
}

// Ground z = 0 ("trackShape"), a caster at z = 2 over [-1, 1]^2 ("worldShape"),
// a light shining down and to +x, a viewer 30 above looking down.
class OpenGLShadowPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mWindow = OpenRendererWindow(FRAME_WIDTH, FRAME_HEIGHT);
        mRenderer = std::make_unique<DrawProbe>(mWindow, FrameBufferSettings(), FRAME_WIDTH, FRAME_HEIGHT,
            FullQualityTextureManager(), 0);
        // With no GL context the remaining members stay null; every test then skips through
        // SKIP_WITHOUT_SHADOW_MAPS before touching them.
        if (!mRenderer->IsInitialized())
        {
            return;
        }
        mRenderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 1.0f));
        mViewer = new PerspectiveCamera;
        // Looks along -z from z = 30 with +x right and +y up, so the ground is 30 units away.
        mViewer->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), false);
        mViewer->SetLocation(Vector3f(0.0f, 0.0f, 30.0f), false);
        // At the ground the view spans 60 units across, so 800 / 60 pixels per unit, with the
        // origin at the frame's centre pixel (400, 300).
        mViewer->SetFrustum(-1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 1000.0f);
        mViewer->UpdateGeometricState(0.0, true);

        mLight = new Light(Light::LT_DIRECTIONAL);
        // The direction (0.6, 0, -0.8) is a unit vector; a ray from the caster at height 2 reaches
        // the ground 2 * 0.6 / 0.8 = 1.5 units further along +x.
        mLight->SetFrame(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.6f, 0.0f, -0.8f), Vector3f(0.0f, 1.0f, 0.0f),
            Vector3f(0.8f, 0.0f, 0.6f));
        mGround = Quad("trackShape", -20.0f, -20.0f, 20.0f, 20.0f, 0.0f);
        mCaster = Quad("worldShape", -1.0f, -1.0f, 1.0f, 1.0f, 2.0f);
        // The ground shows the shadow texture alone, on white.
        mGround->AddEffect(SmartPointer<Effect>(new TextureEffect));
        // The caster's one texture makes its effect count 1 outside the second pass and 2 inside
        // it, as the receiver tests check.
        mCaster->AddEffect(Textured(BlankTexture(2, 2)));
        // Without a shadow state of its own a geometry has the default one, which
        // casts no shadow.
        mCasts = new ShadowState;
        mCasts->mCastShadow = true;
        mCaster->AttachGlobalState(mCasts);
        mScene = new Node;
        mScene->AttachChild(mGround);
        mScene->AttachChild(mCaster);
        mShadows = new ShadowMapEffect;
        mShadows->SetLight(mLight);
        // A half-intensity red, which the shadow texture reads back as the byte 128.
        mShadows->mShadowColor = Vector3f(0.5f, 0.0f, 0.0f);
        SetShadowTexture(512, 512);
    }

    // Releases in reverse order of creation: the scene objects, then the renderer, then the window
    // it draws into.
    void TearDown() override
    {
        mScene = nullptr;
        mShadows = nullptr;
        mRenderer.reset();
        Platform::DestroyWindow(mWindow);
    }

    // Tests may call this again before Prepare to change the size; the effect then holds only the
    // new texture.
    void SetShadowTexture(int width, int height)
    {
        mShadowTexture = BlankTexture(width, height);
        mShadowTexture->mApplyMode = Texture::AM_MODULATE;
        mShadowTexture->mTexGenMode = 4;
        mShadows->SetShadowTexture(mShadowTexture);
    }

    // Binds the scene (the node takes the shadow map as its effect) and uploads
    // its textures.
    void Prepare()
    {
        // Done here rather than in SetUp so tests can change casting, fog or the shadow texture
        // first; the updates run before Bind and the texture upload so the first frame finds
        // everything bound.
        mScene->AddEffect(mShadows);
        mScene->UpdateGeometricState(0.0, true);
        mScene->UpdateRenderState();
        mScene->Bind(mRenderer.get(), 0);
        static_cast<TextureManagerImpl*>(mRenderer->GetTextureManager())->Update(false);
    }

    void DrawFrame()
    {
        // ASSERT_TRUE only returns from this helper, so a failed BeginScene leaves the test
        // running without a frame.
        ASSERT_TRUE(mRenderer->BeginScene(mViewer));
        mRenderer->ClearBuffers();
        mScene->OnDraw(mRenderer.get(), false);
        mRenderer->EndScene();
    }

    // The texture count of the receiver's effect at each of its draws, checking
    // that the viewer's draw has the shadow texture last.
    std::vector<int> TextureCountsPerDraw(TriMesh* receiver)
    {
        // Taken once before the frame so every draw counts the same effect object.
        Effect* effect = receiver->GetEffect(0);
        std::vector<int> counts;
        // The hook captures locals by reference, so it is cleared below before they go out of
        // scope.
        mRenderer->mDuringDraw = [&](Geometry* geometry) {
            if (geometry != receiver)
            {
                return;
            }
            const int count = effect->mTextures.GetQuantity();
            counts.push_back(count);
            // Only the viewer's draw is checked; the light pass runs under the light camera.
            if (mRenderer->GetCamera() == mViewer.Get())
            {
                EXPECT_EQ(effect->mTextures[count - 1].Get(), mShadowTexture.Get());
            }
        };
        DrawFrame();
        mRenderer->mDuringDraw = nullptr;
        return counts;
    }

    // The shadow texture's texels as RGBA bytes.
    std::vector<unsigned char> ShadowTexels(int width, int height)
    {
        GLuint name = 0;
        // Writes the GL texture name for the shadow texture into name.
        static_cast<TextureManagerImpl*>(mRenderer->GetTextureManager())
            ->GetResource(mShadowTexture, sizeof(name), &name);
        // Four bytes per texel; the caller must pass the texture's real size or the read overruns
        // the buffer.
        std::vector<unsigned char> texels(static_cast<std::size_t>(width * height * 4));
        Wm3::glBindTexture(GL_TEXTURE_2D, name);
        // Alignment 1 packs rows tightly into the vector; 4, the GL default, is put back
        // afterwards.
        Wm3::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Wm3::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        Wm3::glPixelStorei(GL_PACK_ALIGNMENT, 4);
        Wm3::glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    int CountTexels(const std::vector<unsigned char>& texels, unsigned char r, unsigned char g, unsigned char b)
    {
        int count = 0;
        // The bound stops before a trailing partial texel; alpha is not compared.
        for (std::size_t i = 0; i + 3 < texels.size(); i += 4)
        {
            count += texels[i] == r && texels[i + 1] == g && texels[i + 2] == b ? 1 : 0;
        }
        return count;
    }

    // The frame's red at (x, y) pixels from the bottom-left corner.
    int RedAt(int x, int y)
    {
        unsigned char pixel[3] = {};
        // Reads one pixel as three bytes, red first.
        mRenderer->ReadPixels(pixel, x, y, 1, 1);
        return pixel[0];
    }

    Platform::WindowHandle mWindow = 0;
    std::unique_ptr<DrawProbe> mRenderer;
    SmartPointer<PerspectiveCamera> mViewer;
    SmartPointer<Light> mLight;
    SmartPointer<TriMesh> mGround;
    SmartPointer<TriMesh> mCaster;
    SmartPointer<Node> mScene;
    SmartPointer<ShadowMapEffect> mShadows;
    SmartPointer<Texture> mShadowTexture;
    SmartPointer<ShadowState> mCasts;
};

// The final statement has no semicolon so the call site supplies it; the context check comes first
// because without a context mShadows is null.
#define SKIP_WITHOUT_SHADOW_MAPS() \
    if (!mRenderer->IsInitialized()) \
        GTEST_SKIP() << "no OpenGL context"; \
    if (!mRenderer->SupportsEffect(mShadows)) \
    GTEST_SKIP() << "the driver offers no shadow maps"

// Checks the fit computed for the viewer, the light camera and viewport after a frame, and that
// the viewer's own frustum is unchanged.
TEST_F(OpenGLShadowPassTest, TheLightCameraIsFittedAroundTheViewerAndTheViewerKeepsItsFrustum)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    float fitted[6];
    // The expected fit narrows the sides from ±1 to ±0.55 and pulls the far plane from 1000 in to
    // 50.
    OpenGLRenderer::FitShadowFrustum(*mViewer, fitted);
    EXPECT_EQ((std::array<float, 6>{fitted[0], fitted[1], fitted[2], fitted[3], fitted[4], fitted[5]}),
        (std::array<float, 6>{-0.55f, 0.55f, -0.75f, 0.75f, 1.0f, 50.0f}));

    Prepare();
    ASSERT_EQ(mScene->GetCurrentEffect(), mShadows.Get());
    std::array<int, 4> firstPassViewport{};
    // Any draw not under the viewer belongs to the first pass, so this records that pass's
    // viewport.
    mRenderer->mDuringDraw = [&](Geometry*) {
        if (mRenderer->GetCamera() != mViewer.Get())
        {
            Wm3::glGetIntegerv(GL_VIEWPORT, firstPassViewport.data());
        }
    };
    DrawFrame();
    float f[6];
    mViewer->GetFrustum(f[0], f[1], f[2], f[3], f[4], f[5]);
    EXPECT_EQ((std::array<float, 6>{f[0], f[1], f[2], f[3], f[4], f[5]}),
        (std::array<float, 6>{-1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 1000.0f}));

    Camera* light = mShadows->mLightCamera;
    ASSERT_NE(light, nullptr);
    light->GetFrustum(f[0], f[1], f[2], f[3], f[4], f[5]);
    // m = 1 + 50 = 51, k = 76.5.
    EXPECT_EQ((std::array<float, 6>{f[0], f[1], f[2], f[3], f[4], f[5]}),
        (std::array<float, 6>{-51.0f, 51.0f, -51.0f, 51.0f, 25.5f, 127.5f}));
    // The light camera sits k back from the viewer along the light: (0, 0, 30) - 76.5 * (0.6, 0,
    // -0.8).
    const Vector3f location = light->mLocal.GetTranslate();
    EXPECT_NEAR(location.x, -0.6f * 76.5f, 1e-3f);
    EXPECT_NEAR(location.z, 30.0f + 0.8f * 76.5f, 1e-3f);
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    light->GetViewport(left, right, top, bottom);
    EXPECT_EQ(left, 0.0f);
    // Fractions of the frame: 512 / 800 across and 512 / 600 up, which is 512 by 512 pixels as
    // checked below.
    EXPECT_EQ(right, 0.64f);
    EXPECT_EQ(top, 512.0f / 600.0f);
    EXPECT_EQ(bottom, 0.0f);
    EXPECT_EQ(firstPassViewport, (std::array<int, 4>{0, 0, 512, 512}));
    // EndScene leaves the renderer with no current camera.
    EXPECT_EQ(mRenderer->GetCamera(), nullptr) << "the scene has ended";
}

TEST_F(OpenGLShadowPassTest, ANonSquareShadowTextureIsFilledToItsOwnHeight)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    // 512 by 256, so the first pass viewport must follow the texture's height rather than its
    // width.
    SetShadowTexture(512, 256);
    Prepare();
    std::array<int, 4> firstPassViewport{};
    mRenderer->mDuringDraw = [&](Geometry*) {
        if (mRenderer->GetCamera() != mViewer.Get())
        {
            Wm3::glGetIntegerv(GL_VIEWPORT, firstPassViewport.data());
        }
    };
    DrawFrame();
    EXPECT_EQ(firstPassViewport, (std::array<int, 4>{0, 0, 512, 256}));
}

TEST_F(OpenGLShadowPassTest, TheShadowTextureIsWhiteWithTheShadowColourUnderTheCasterAndTheGroundDarkens)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    Prepare();
    DrawFrame();
    const std::vector<unsigned char> texels = ShadowTexels(512, 512);
    // 128 is the half-red shadow colour; white is where nothing cast.
    const int shadow = CountTexels(texels, 128, 0, 0);
    const int white = CountTexels(texels, 255, 255, 255);
    EXPECT_GT(shadow, 0);
    EXPECT_GT(white, 0);
    EXPECT_EQ(shadow + white, 512 * 512) << "nothing but white and the shadow colour";

    // 800 / 60 pixels per unit at the ground: the shadow falls 1.5 units to +x
    // of the caster, whose right edge is at x = 1.
    EXPECT_EQ(RedAt(400 + 27, 300), 128) << "the ground under the caster's shadow";
    // 40 pixels left is x = -3, outside both the caster and its shadow.
    EXPECT_EQ(RedAt(400 - 40, 300), 255) << "the ground beside it";
}

TEST_F(OpenGLShadowPassTest, ANonCasterIsLeftOutOfTheFirstPassOnly)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    // The caster still has its own shadow state, but one that does not cast.
    mCasts->mCastShadow = false;
    Prepare();
    int firstPassDraws = 0;
    int secondPassDraws = 0;
    mRenderer->mDuringDraw = [&](Geometry* geometry) {
        if (geometry == mCaster.Get())
        {
            (mRenderer->GetCamera() == mViewer.Get() ? secondPassDraws : firstPassDraws) += 1;
        }
    };
    DrawFrame();
    EXPECT_EQ(firstPassDraws, 0);
    EXPECT_EQ(secondPassDraws, 1);
    // No caster drew, so the whole shadow texture is white.
    EXPECT_EQ(CountTexels(ShadowTexels(512, 512), 255, 255, 255), 512 * 512);
}

TEST_F(OpenGLShadowPassTest, TheCastersAreDrawnWithoutTheNodesFogAndTheViewerWithIt)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    // Fog on the node reaches both meshes through the render-state update in Prepare.
    SmartPointer<FogState> fog(new FogState);
    fog->mEnabled = true;
    mScene->AttachGlobalState(fog);
    Prepare();
    int firstPassDraws = 0;
    int secondPassDraws = 0;
    mRenderer->mDuringDraw = [&](Geometry*) {
        const bool viewer = mRenderer->GetCamera() == mViewer.Get();
        (viewer ? secondPassDraws : firstPassDraws) += 1;
        EXPECT_EQ(Wm3::glIsEnabled(GL_FOG), viewer ? GL_TRUE : GL_FALSE) << (viewer ? "viewer" : "light");
    };
    DrawFrame();
    mRenderer->mDuringDraw = nullptr;
    // Only the caster draws in the light pass, the ground and caster in the viewer pass.
    EXPECT_EQ(firstPassDraws, 1);
    EXPECT_EQ(secondPassDraws, 2);
    EXPECT_TRUE(fog->mEnabled) << "switched on again after the first pass";
}

// The caster's controller replaces the node's fog state, which only the node
// held, during the first pass: the pass switches the fog it switched off on again
// without writing into a freed state, and the node keeps the new one.
TEST_F(OpenGLShadowPassTest, AFogStateReplacedDuringTheFirstPassIsLeftWhole)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    Prepare();
    // Attached after the render-state update: only the node holds it.
    {
        // This block's pointer goes at its end, leaving the node as the state's only holder.
        SmartPointer<FogState> fog(new FogState);
        fog->mEnabled = true;
        mScene->AttachGlobalState(fog);
    }
    const SmartPointer<FogState> replacement(new FogState);
    replacement->mEnabled = false;
    // Raw pointers, so the lambda holds no reference; the replacement lives on through the local
    // pointer and the old state is freed when replaced.
    Node* scene = mScene;
    FogState* replacing = replacement;
    mCaster->AttachController(
        SmartPointer<Controller>(new PreDrawEdit([scene, replacing] { scene->AttachGlobalState(replacing); })));
    DrawFrame();
    EXPECT_EQ(mScene->GetGlobalState(GlobalState::FOG), replacement.Get());
    // The pass must not switch on a state it did not switch off.
    EXPECT_FALSE(replacement->mEnabled) << "the pass leaves a state it did not switch off alone";
}

TEST_F(OpenGLShadowPassTest, TwoFramesMakeOneFramebufferAndOneLightCameraAndKeepTheNodesEffects)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    Prepare();
    DrawFrame();
    // The framebuffer and light camera are made on the first frame and must be reused on the
    // second.
    const int framebuffer = mShadows->mFramebuffer;
    Camera* light = mShadows->mLightCamera;
    EXPECT_NE(framebuffer, 0);
    DrawFrame();
    EXPECT_EQ(mShadows->mFramebuffer, framebuffer);
    EXPECT_EQ(mShadows->mLightCamera.Get(), light);
    EXPECT_EQ(mScene->GetCurrentEffect(), mShadows.Get());
    ASSERT_EQ(mScene->GetEffectQuantity(), 1);
    EXPECT_EQ(mScene->GetEffect(0), mShadows.Get());
    for (int i = 0; i < mScene->GetQuantity(); ++i)
    {
        EXPECT_NE(mScene->GetChild(i).Get(), static_cast<Spatial*>(light)) << "the light camera is detached again";
    }
    // The frame ends with the default framebuffer bound.
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING_EXT), 0);
}

TEST_F(OpenGLShadowPassTest, TheReceiversHoldTheShadowTextureDuringTheSecondPassOnly)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    Prepare();
    // The caster ("worldShape") is drawn in both passes.
    EXPECT_EQ(TextureCountsPerDraw(mCaster), (std::vector<int>{1, 2}));
    // After the frame both effects are back to their own textures.
    EXPECT_EQ(mGround->GetEffect(0)->mTextures.GetQuantity(), 0);
    EXPECT_EQ(mCaster->GetEffect(0)->mTextures.GetQuantity(), 1);
}

TEST_F(OpenGLShadowPassTest, ReceiversSharingAnEffectGetTheShadowTextureOnce)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    // Renaming the caster and giving "worldShape" to a second quad that shares the ground's effect
    // makes two receivers with one effect.
    mCaster->SetName(String("caster"));
    SmartPointer<TriMesh> world = Quad("worldShape", 5.0f, 5.0f, 6.0f, 6.0f, 0.0f);
    world->AddEffect(mGround->GetEffect(0));
    mScene->AttachChild(world);
    Prepare();
    // The ground draws only in the viewer pass, and the shared effect holds the shadow texture
    // once, not once per receiver.
    EXPECT_EQ(TextureCountsPerDraw(mGround), (std::vector<int>{1}));
    EXPECT_EQ(mGround->GetEffect(0)->mTextures.GetQuantity(), 0);
}

// A shadow map loaded from a file has no light, and one whose light went has
// none left: the node's subtree is still drawn, once, from the viewer and without
// the shadow.
TEST_F(OpenGLShadowPassTest, WithoutALightOrAShadowTextureTheSubtreeIsDrawnWithoutTheShadow)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    enum LightKind
    {
        NONE,
        GONE,
        KEPT
    };
    struct Case
    {
        const char* what;
        LightKind light;
        bool shadowTexture;
    };
    const Case cases[] = {
        {"no light", NONE, true}, {"a light that is gone", GONE, true}, {"no shadow texture", KEPT, false}};
    Prepare();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The gone case first clears the light, then sets one whose only other holder is released
        // at the end of the block below.
        mShadows->SetLight(c.light == KEPT ? mLight.Get() : nullptr);
        if (c.light == GONE)
        {
            const SmartPointer<Light> gone(new Light(Light::LT_DIRECTIONAL));
            mShadows->SetLight(gone);
        }
        mShadows->SetShadowTexture(c.shadowTexture ? mShadowTexture.Get() : nullptr);
        std::vector<const Geometry*> drawn;
        mRenderer->mDuringDraw = [&](Geometry* geometry) {
            drawn.push_back(geometry);
            EXPECT_EQ(mRenderer->GetCamera(), mViewer.Get());
            // No shadow texture is appended: the ground keeps none and the caster its own one.
            EXPECT_EQ(geometry->GetCurrentEffect()->mTextures.GetQuantity(), geometry == mGround ? 0 : 1);
        };
        DrawFrame();
        mRenderer->mDuringDraw = nullptr;
        EXPECT_EQ(drawn, (std::vector<const Geometry*>{mGround.Get(), mCaster.Get()}));
        EXPECT_EQ(mScene->GetCurrentEffect(), mShadows.Get());
        // Zero because this test ran no frame before the cases and none of them makes the
        // framebuffer.
        EXPECT_EQ(mShadows->mFramebuffer, 0) << "no pass ran";
    }
}

TEST_F(OpenGLShadowPassTest, MissingReceiversAreSkipped)
{
    SKIP_WITHOUT_SHADOW_MAPS();
    // Neither mesh keeps a receiver name, so the frame runs with no receiver and must still leave
    // the node's effect in place.
    mGround->SetName(String("ground"));
    mCaster->SetName(String("caster"));
    Prepare();
    DrawFrame();
    EXPECT_EQ(mScene->GetCurrentEffect(), mShadows.Get());
}

}
