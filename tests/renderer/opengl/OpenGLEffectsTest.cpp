/*
 * Exercises the OpenGL renderer's effect support, first through pure functions and then on a live
 * renderer. The pure tests cover which effects a described driver accepts, how constant matrices
 * are written, and the planar shadow projection. The live tests check shader program life,
 * constant and attribute upload, which effects the real context supports, depth textures and
 * shadow-map tinting. They also check multipass draws, whose pixels are compared with values
 * worked by hand. Live tests share the fixture's camera, begun in SetUp and ended in TearDown, and
 * observe draws through the probe's mDraws counter and mDuringDraw hook, which each test resets
 * after use.
 */
#include "DrawProbe.h"
#include "PreDrawEdit.h"
#include "RendererFixture.h"
#include "effects/planar/PlanarReflectionEffect.h"
#include "effects/planar/PlanarShadowEffect.h"
#include "effects/shadow/DepthTexture.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "effects/texture/AlphaSpotEffect.h"
#include "effects/texture/BumpMapEffect.h"
#include "effects/texture/EnvironmentMapEffect.h"
#include "effects/texture/GlossMapEffect.h"
#include "effects/texture/PointSpriteEffect.h"
#include "effects/texture/TextureEffect.h"
#include "foundation/math/Transformation.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/ResourceId.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/effects/ConstantMatrix.h"
#include "renderer/opengl/effects/EffectAcceptance.h"
#include "scene/camera/ParallelCamera.h"
#include "scene/geometry/StandardMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/ShaderConstant.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/VertexShader.h"
#include "scene/states/MaterialState.h"
#include "scene/states/StencilBufferState.h"
#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "texturing/TextureManagerImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Wm3;

namespace
{

// Shaders of a given text and requirements, as the loader would make them.
template <class S>
class TestShader : public S
{
public:
    // Builds the requirements a loaded shader would carry from the profile index and counts and
    // hands them to SetProgram with the text. The acceptance cases vary these numbers to cross
    // each driver limit by one; the defaults of 0 ask for no instructions or local parameters.
    TestShader(const char* text, int profile, int instructions = 0, int localParameters = 0)
    {
        Shader::Requirements requirements;
        requirements.mRequiredExtension = profile;
        requirements.mInstructions = instructions;
        requirements.mLocalParameters = localParameters;
        this->SetProgram(text, requirements);
    }
};

// ---- acceptance ------------------------------------------------------------------------

EffectAcceptance FullDriver()
{
    // Describes a driver that meets every limit the acceptance cases test, so each case can lower
    // or switch off exactly one field. For example, 128 instructions and 96 local parameters are
    // exactly what "vertex program within the limits" asks for, and 129 or 97 cross them.
    EffectAcceptance driver;
    driver.mTextureUnits = 4;
    driver.mMaxTextureSize = 2048;
    // Only the two ARB program extensions are listed, so a shader of profile 3 (an NV vertex
    // profile) or a pixel shader of profile 6 is refused for its profile alone.
    driver.mExtensions = "GL_ARB_multitexture GL_ARB_vertex_program GL_ARB_fragment_program";
    driver.mProgramQuery = true;
    driver.mVertexInstructions = 128;
    driver.mVertexLocalParameters = 96;
    driver.mFramebufferObjects = true;
    driver.mCombine = true;
    return driver;
}

// Appends the given number of fresh, empty textures to the effect and wraps it in a SmartPointer.
// The count is what acceptance compares with the texture units, so 5 against FullDriver's 4 is
// refused.
SmartPointer<Effect> WithTextures(Effect* effect, int textures)
{
    for (int i = 0; i < textures; ++i)
    {
        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
    }
    return SmartPointer<Effect>(effect);
}

// Either shader may be null; a ShaderEffect with neither is still accepted by a full driver.
SmartPointer<Effect> Shaders(VertexShader* vertex, PixelShader* pixel)
{
    auto* effect = new ShaderEffect;
    effect->mVertexShader = vertex;
    effect->mPixelShader = pixel;
    return SmartPointer<Effect>(effect);
}

// Each case names an effect, one change to a full driver and the expected answer. Refusal can come
// from the class alone: a bump map of 2 textures fits 4 units and is still refused, as are a plain
// Effect, a planar reflection and a point sprite.
TEST(EffectAcceptanceTest, EffectsAreAcceptedByTheirClassAndTheDriversLimits)
{
    using Driver = std::function<void(EffectAcceptance&)>;
    // The no-op driver change, for cases that test the effect alone.
    const Driver unchanged = [](EffectAcceptance&) {};
    struct Case
    {
        const char* what;
        std::function<SmartPointer<Effect>()> effect;
        Driver driver;
        bool accepted;
    };
    // Builds a new vertex shader on each call, so every case's ShaderEffect gets a shader of its
    // own.
    const auto vertex = [](int profile, int instructions, int locals) {
        return new TestShader<VertexShader>("!!ARBvp1.0\nEND\n", profile, instructions, locals);
    };
    const auto pixel = [](int profile) { return new TestShader<PixelShader>("!!ARBfp1.0\nEND\n", profile); };
    const std::vector<Case> cases = {
        {"texture effect", [] { return WithTextures(new TextureEffect, 4); }, unchanged, true},
        {"alpha spot", [] { return WithTextures(new AlphaSpotEffect, 1); }, unchanged, true},
        {"environment map", [] { return WithTextures(new EnvironmentMapEffect, 1); }, unchanged, true},
        {"plain effect", [] { return SmartPointer<Effect>(new Effect); }, unchanged, false},
        {"bump map", [] { return WithTextures(new BumpMapEffect, 2); }, unchanged, false},
        {"planar reflection", [] { return SmartPointer<Effect>(new PlanarReflectionEffect(1)); }, unchanged, false},
        {"point sprite", [] { return SmartPointer<Effect>(new PointSpriteEffect); }, unchanged, false},
        {"shader effect without shaders", [] { return Shaders(nullptr, nullptr); }, unchanged, true},
        {"shader effects switched off", [] { return Shaders(nullptr, nullptr); },
            [](EffectAcceptance& d) { d.mShaderEffects = false; }, false},
        {"vertex program within the limits", [&] { return Shaders(vertex(0, 128, 96), nullptr); }, unchanged, true},
        {"vertex program over the instructions", [&] { return Shaders(vertex(0, 129, 0), nullptr); }, unchanged,
            false},
        {"vertex program over the local parameters", [&] { return Shaders(vertex(0, 1, 97), nullptr); }, unchanged,
            false},
        {"vertex profile 8 is invalid", [&] { return Shaders(vertex(8, 0, 0), nullptr); }, unchanged, false},
        {"vertex profile 9 is invalid", [&] { return Shaders(vertex(9, 0, 0), nullptr); }, unchanged, false},
        {"vertex profile 3 not in the extensions", [&] { return Shaders(vertex(3, 0, 0), nullptr); }, unchanged,
            false},
        {"vertex program without the program query", [&] { return Shaders(vertex(0, 0, 0), nullptr); },
            [](EffectAcceptance& d) { d.mProgramQuery = false; }, false},
        {"pixel program alone", [&] { return Shaders(nullptr, pixel(4)); }, unchanged, true},
        {"pixel program whose profile is missing", [&] { return Shaders(nullptr, pixel(6)); }, unchanged, false},
        {"pixel program without the program query", [&] { return Shaders(nullptr, pixel(4)); },
            [](EffectAcceptance& d) { d.mProgramQuery = false; }, false},
        {"shadow map", [] { return SmartPointer<Effect>(new ShadowMapEffect); }, unchanged, true},
        {"shadow map with 2 units", [] { return SmartPointer<Effect>(new ShadowMapEffect); },
            [](EffectAcceptance& d) { d.mTextureUnits = 2; }, false},
        {"shadow map with 512 texels", [] { return SmartPointer<Effect>(new ShadowMapEffect); },
            [](EffectAcceptance& d) { d.mMaxTextureSize = 512; }, false},
        {"shadow map without framebuffer objects", [] { return SmartPointer<Effect>(new ShadowMapEffect); },
            [](EffectAcceptance& d) { d.mFramebufferObjects = false; }, false},
        {"shadow map without the combine environment", [] { return SmartPointer<Effect>(new ShadowMapEffect); },
            [](EffectAcceptance& d) { d.mCombine = false; }, false},
    };
    // Each case starts from its own copy of FullDriver, so one case's change never reaches the
    // next.
    for (const Case& c : cases)
    {
        EffectAcceptance driver = FullDriver();
        c.driver(driver);
        // c.effect() builds the effect anew here, so no effect is shared between cases.
        EXPECT_EQ(driver.Accepts(c.effect()), c.accepted) << c.what;
    }
}

// Five textures against four units are refused for a TextureEffect and a ShaderEffect alike. Each
// refusal logs exactly one message, which names the effect by the name set on it.
TEST(EffectAcceptanceTest, MoreTexturesThanUnitsAreRefusedByNameWhateverTheClass)
{
    // The raw pointers are handed straight to WithTextures, which wraps them in SmartPointers.
    for (Effect* effect : {static_cast<Effect*>(new TextureEffect), static_cast<Effect*>(new ShaderEffect)})
    {
        SmartPointer<Effect> held = WithTextures(effect, 5);
        held->SetName("ground");
        // The capture is scoped to one iteration, so the second effect's count of messages does
        // not include the first's.
        TestSupport::LogCapture log;
        EXPECT_FALSE(FullDriver().Accepts(held));
        const std::vector<std::string> messages = log.Messages();
        // ASSERT_EQ ends the iteration before messages[0] is read when nothing was logged.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("OpenGLRenderer: effect 'ground' not supported (not enough texture units)"),
            std::string::npos)
            << messages[0];
    }
}

// A required-extension index maps to the extension that provides it; 8, 9 and -1 lie outside the
// table and give "invalid", which is why acceptance refuses shaders of those profiles.
TEST(EffectAcceptanceTest, ProfilesByRequiredExtension)
{
    EXPECT_STREQ(EffectAcceptance::ProfileName(0), "GL_ARB_vertex_program");
    EXPECT_STREQ(EffectAcceptance::ProfileName(3), "GL_NV_vertex_program3");
    EXPECT_STREQ(EffectAcceptance::ProfileName(4), "GL_ARB_fragment_program");
    EXPECT_STREQ(EffectAcceptance::ProfileName(7), "GL_NV_fragment_program2");
    EXPECT_STREQ(EffectAcceptance::ProfileName(8), "invalid");
    EXPECT_STREQ(EffectAcceptance::ProfileName(9), "invalid");
    EXPECT_STREQ(EffectAcceptance::ProfileName(-1), "invalid");
}

// ---- constant matrices ---------------------------------------------------------------------

// Rows (1 2 0 4), (0 1 0 0), (3 0 2 1), (0 0 0 1), handed over column-major.
constexpr std::array<float, 16> KNOWN_COLUMNS = {1, 0, 3, 0, 2, 1, 0, 0, 0, 0, 2, 0, 4, 0, 1, 1};

// Write reads column-major input and writes rows: options 0, and out-of-range -1 and 7, give the
// rows as they are; 1 transposes them; 2 inverts; 3 inverts and transposes. The inverse is checked
// by M times inverse, e.g. row (3 0 2 1) against column (-4 0 5.5 1) gives -12 + 11 + 1 = 0.
TEST(ConstantMatrixTest, OptionsTransposeInvertOrLeaveTheRowOrder)
{
    const std::array<float, 16> rows = {1, 2, 0, 4, 0, 1, 0, 0, 3, 0, 2, 1, 0, 0, 0, 1};
    // The inverse worked out by hand: det = 2.
    const std::array<float, 16> inverse = {1, -2, 0, -4, 0, 1, 0, 0, -1.5f, 3, 0.5f, 5.5f, 0, 0, 0, 1};
    // Swaps element (r, c) with (c, r) in a row-major 16-float array.
    const auto transposed = [](const std::array<float, 16>& m) {
        std::array<float, 16> t{};
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
            {
                t[c * 4 + r] = m[r * 4 + c];
            }
        }
        return t;
    };
    const std::vector<std::pair<int, std::array<float, 16>>> cases = {
        {-1, rows}, {0, rows}, {1, transposed(rows)}, {2, inverse}, {3, transposed(inverse)}, {7, rows}};
    for (const auto& [option, expected] : cases)
    {
        // Zero-initialised so an element Write leaves out would show as a mismatch.
        std::array<float, 16> written{};
        ConstantMatrix::Write(KNOWN_COLUMNS.data(), option, written.data());
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(written[i], expected[i], 1e-5f) << "option " << option << ", element " << i;
        }
    }
}

// Read column-major, the first two columns are (1 1 0 0) and (2 2 0 0), which makes rows 0 and 1
// both (1 2 3 4); the determinant is zero.
TEST(ConstantMatrixTest, ASingularMatrixInvertsToZero)
{
    // Two equal rows.
    const std::array<float, 16> singular = {1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 1, 0, 4, 4, 0, 1};
    std::array<float, 16> written;
    // Filled with 9 first so the check proves every element was overwritten with zero, not just
    // left.
    written.fill(9.0f);
    ConstantMatrix::Write(singular.data(), ConstantMatrix::INVERT, written.data());
    for (float value : written)
    {
        EXPECT_EQ(value, 0.0f);
    }
}

// ---- planar shadow projection --------------------------------------------------------------

// Applies a row-order projection to a point and divides by w.
Vector3f Project(const float m[4][4], const Vector3f& p)
{
    // Treats the point as (x, y, z, 1), takes each row's dot product with it, then divides the
    // first three results by the fourth.
    float out[4];
    for (int r = 0; r < 4; ++r)
    {
        out[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
    }
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// The plane is passed as its normal, its constant 2 and a point on it. A light behind the plane's
// front gets no projection and the call returns false.
TEST(PlanarShadowProjectionTest, PointLightsCastOnlyFromTheFrontOfWhereThePlaneLies)
{
    // The plane z = 2 facing +z.
    const Vector3f normal(0.0f, 0.0f, 1.0f);
    const Vector3f corner(0.0f, 0.0f, 2.0f);
    Light light(Light::LT_POINT);
    float m[4][4];

    // Below the raised plane but above the origin: n . p > 0, yet nothing lies
    // between the light and the plane's front.
    light.mWorld.SetTranslate(Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(OpenGLRenderer::ShadowProjection(light, normal, 2.0f, corner, m));

    // From (0, 0, 6) through (1, 0, 4) the ray drops 2 in z per unit of x, so it meets z = 2 at x
    // = 2: the projected point is (2, 0, 2).
    light.mWorld.SetTranslate(Vector3f(0.0f, 0.0f, 6.0f));
    ASSERT_TRUE(OpenGLRenderer::ShadowProjection(light, normal, 2.0f, corner, m));
    // (1, 0, 4) halfway between the light and the plane lands twice as far out.
    const Vector3f shadow = Project(m, Vector3f(1.0f, 0.0f, 4.0f));
    EXPECT_NEAR(shadow.x, 2.0f, 1e-5f);
    EXPECT_NEAR(shadow.y, 0.0f, 1e-5f);
    EXPECT_NEAR(shadow.z, 2.0f, 1e-5f);
}

// A directional light's direction is the second argument of SetFrame, as MakeLitQuad's own comment
// bears out.
TEST(PlanarShadowProjectionTest, DirectionalLightsParallelToThePlaneCastNothingAndAmbientOnesDoNotProject)
{
    const Vector3f normal(0.0f, 0.0f, 1.0f);
    const Vector3f corner(0.0f, 0.0f, 0.0f);
    float m[4][4];
    Light sideways(Light::LT_DIRECTIONAL);
    sideways.SetFrame(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
        Vector3f(0.0f, 0.0f, -1.0f));
    // The direction (1, 0, 0) is perpendicular to the normal (0, 0, 1), so no ray meets the plane
    // and the call returns false.
    EXPECT_FALSE(OpenGLRenderer::ShadowProjection(sideways, normal, 0.0f, corner, m));

    // The default frame shines down -z.
    Light down(Light::LT_DIRECTIONAL);
    // Straight down onto z = 0, (1, 2, 3) keeps x and y and lands at (1, 2, 0).
    ASSERT_TRUE(OpenGLRenderer::ShadowProjection(down, normal, 0.0f, corner, m));
    const Vector3f shadow = Project(m, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(shadow.x, 1.0f, 1e-5f);
    EXPECT_NEAR(shadow.y, 2.0f, 1e-5f);
    EXPECT_NEAR(shadow.z, 0.0f, 1e-5f);

    Light ambient(Light::LT_AMBIENT);
    // An ambient light still returns true, but the point keeps z = 3, so its matrix does not
    // flatten anything onto the plane.
    ASSERT_TRUE(OpenGLRenderer::ShadowProjection(ambient, normal, 0.0f, corner, m));
    const Vector3f same = Project(m, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(same.z, 3.0f);
}

// ---- on a renderer ---------------------------------------------------------------------------

// Records what is on while each geometry is drawn, and lets a test set the node
// effect as DrawNode would.
class EffectProbe : public DrawProbe
{
public:
    using DrawProbe::DrawProbe;

    // Sets the node effect the renderer consults while enabling textures, so a test can stand in a
    // shadow map without drawing a node.
    void SetNodeEffect(Effect* effect) { mNodeEffect = effect; }
};

// The frame's centre as the first pass of a draw left it and after the draw.
struct TwoPasses
{
    // The centre pixel read when the second draw starts, that is what the first pass alone left.
    std::vector<unsigned char> mFirst;
    // The centre pixel read after the whole draw.
    std::vector<unsigned char> mBoth;
};

class OpenGLEffectsTest : public RendererFixtureOf<EffectProbe>
{
protected:
    // The camera sits at (0.5, 0.5, 5) looking down -z with a 2 by 2 parallel frustum from 0.5 to
    // 10, so geometry at z = 0 lies inside it.
    void SetUp() override
    {
        RendererFixtureOf::SetUp();
        // Culling needs a camera: one looking down -z at the unit square.
        mCamera = new ParallelCamera;
        mCamera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), false);
        mCamera->SetLocation(Vector3f(0.5f, 0.5f, 5.0f), false);
        mCamera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 10.0f);
        // The camera's world frame must be current before BeginScene reads it.
        mCamera->UpdateGeometricState(0.0, true);
        // Without a renderer no scene is begun, which keeps the fixture usable for tests that then
        // skip.
        if (mRenderer->IsInitialized())
        {
            mRenderer->BeginScene(mCamera);
        }
    }

    // EndScene runs under the same condition BeginScene did, so each begun scene is ended once,
    // before the base fixture destroys the renderer.
    void TearDown() override
    {
        if (mRenderer && mRenderer->IsInitialized())
        {
            mRenderer->EndScene();
        }
        RendererFixtureOf::TearDown();
    }

    // Draws the geometry on a cleared frame, reading the centre when the second
    // pass begins and at the end.
    TwoPasses DrawReadingTheCentre(Geometry* geometry)
    {
        // Relies on the probe counting a draw before calling the hook, so mDraws == 2 marks the
        // start of the second pass.
        TwoPasses centre;
        mRenderer->mDraws = 0;
        // The hook captures the local result by reference, which is why it is cleared again before
        // returning.
        mRenderer->mDuringDraw = [&](Geometry*) {
            if (mRenderer->mDraws == 2)
            {
                centre.mFirst = PixelAt(WIDTH / 2, HEIGHT / 2);
            }
        };
        // Clearing first means the centre reflects only this draw.
        mRenderer->ClearBuffers();
        mRenderer->DrawGeometry(geometry);
        mRenderer->mDuringDraw = nullptr;
        centre.mBoth = PixelAt(WIDTH / 2, HEIGHT / 2);
        return centre;
    }

    // Held for the whole test; a test that moves the camera must apply it to the renderer again.
    SmartPointer<ParallelCamera> mCamera;
};

// A quad of the frame in screen coordinates (0..1), at depth z.
SmartPointer<TriMesh> Quad(float left, float bottom, float right, float top, float z = 0.0f)
{
    // Corners run counter-clockwise seen from +z, so triangles 0-1-2 and 0-2-3 face the camera
    // looking down -z.
    auto* corners = new Vector3f[4]{Vector3f(left, bottom, z), Vector3f(right, bottom, z), Vector3f(right, top, z),
        Vector3f(left, top, z)};
    auto* triangles = new int[6]{0, 1, 2, 0, 2, 3};
    SmartPointer<TriMesh> mesh(
        new TriMesh(new Vector3fArray(4, corners), new IntArray(6, triangles), false, false));
    // Updating the bound and render state lets the mesh be culled and drawn without a node above
    // it.
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    return mesh;
}

std::array<float, 4> LocalParameter(GLenum target, GLuint index)
{
    // Prefilled with -7 so a query that writes nothing shows up instead of passing as zeros.
    std::array<float, 4> value = {-7.0f, -7.0f, -7.0f, -7.0f};
    Wm3::glGetProgramLocalParameterfvARB(target, index, value.data());
    return value;
}

GLuint ProgramOf(Shader& shader, Renderer* renderer)
{
    // Starts at 0, so a lookup that writes nothing reads as no program.
    GLuint name = 0;
    shader.GetBindings().GetResourceId(renderer, sizeof(name), &name);
    return name;
}

// A minimal vertex program that only copies the position; tests give it profile 0,
// GL_ARB_vertex_program.
constexpr const char* PASS_THROUGH = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";

// The first enable makes the GL program and turns vertex programs on; a second enable of the same
// shader must reuse the same name and keep a single binding; release deletes the GL program and
// drops the binding.
TEST_F(OpenGLEffectsTest, AProgramIsMadeOnceBoundAgainAndDeletedOnRelease)
{
    SKIP_WITHOUT_RENDERER();
    if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GTEST_SKIP() << "no GL_ARB_vertex_program";
    }
    SmartPointer<VertexShader> shader(new TestShader<VertexShader>(PASS_THROUGH, 0));
    mRenderer->EnableVertexShader(shader);
    const GLuint name = ProgramOf(*shader, mRenderer.get());
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(Wm3::glIsProgramARB(name));
    mRenderer->DisableVertexShader();
    EXPECT_FALSE(Wm3::glIsEnabled(GL_VERTEX_PROGRAM_ARB));

    // Unbinding by hand means the later binding check proves the second enable binds the program
    // again rather than finding it still bound.
    Wm3::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    mRenderer->EnableVertexShader(shader);
    EXPECT_EQ(ProgramOf(*shader, mRenderer.get()), name);
    // One binding per renderer: enabling twice must not add a second.
    EXPECT_EQ(shader->GetBindings().GetQuantity(), 1);
    GLint bound = 0;
    Wm3::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(name));
    mRenderer->DisableVertexShader();

    mRenderer->ReleaseShaderProgram(shader);
    EXPECT_FALSE(Wm3::glIsProgramARB(name));
    EXPECT_EQ(shader->GetBindings().GetQuantity(), 0);
}

TEST_F(OpenGLEffectsTest, ProgramLimitsAreTheDriversThroughTheBase)
{
    SKIP_WITHOUT_RENDERER();
    if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GTEST_SKIP() << "no GL_ARB_vertex_program";
    }
    // Calls go through the base Renderer reference, so the override is reached by virtual
    // dispatch.
    Renderer& base = *mRenderer;
    std::int32_t instructions = -7;
    // Target 0 is the vertex program and limit 1 its maximum instruction count, compared with the
    // driver's own answer.
    EXPECT_EQ(base.GetProgramLimit(0, 1, instructions), GL_NO_ERROR);
    GLint driver = 0;
    Wm3::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, &driver);
    EXPECT_EQ(instructions, driver);
    EXPECT_GT(instructions, 0);
    // Limit 0, the bound program's length, zeroes the value first: no program is bound.
    std::int32_t length = -7;
    // With no program bound, the length of the bound program reads as 0.
    Wm3::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    EXPECT_EQ(base.GetProgramLimit(0, 0, length), GL_NO_ERROR);
    EXPECT_EQ(length, 0);
    std::int32_t untouched = -7;
    // An unknown target (2) or limit (9) gives GL_INVALID_ENUM and leaves the output at -7.
    EXPECT_EQ(base.GetProgramLimit(2, 1, untouched), GL_INVALID_ENUM);
    EXPECT_EQ(base.GetProgramLimit(0, 9, untouched), GL_INVALID_ENUM);
    EXPECT_EQ(untouched, -7);
}

TEST_F(OpenGLEffectsTest, ConstantsAreUploadedByTheirTypes)
{
    SKIP_WITHOUT_RENDERER();
    if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GTEST_SKIP() << "no GL_ARB_vertex_program";
    }
    SmartPointer<VertexShader> shader(new TestShader<VertexShader>(PASS_THROUGH, 0));
    // Each register j of a constant holds (1 + j, 2, 3, 4), so values read back show whether the
    // stored values or a matrix source reached the program.
    const auto add = [&](int type, int option, int base, int registers) {
        SmartPointer<ShaderConstant> constant(new ShaderConstant(type, option, base, registers));
        for (int j = 0; j < registers; ++j)
        {
            constant->SetRegister(j, 1.0f + j, 2.0f, 3.0f, 4.0f);
        }
        shader->mConstants.Append(constant);
    };
    add(ShaderConstant::USER_VALUES, -1, 0, 2);
    add(ShaderConstant::NOT_UPLOADED, -1, 2, 1);
    add(ShaderConstant::NO_SOURCE, -1, 3, 1);
    add(30, -1, 4, 1);
    add(ShaderConstant::WORLD_VIEW_MATRIX, -1, 5, 4);
    add(ShaderConstant::WORLD_VIEW_MATRIX, ConstantMatrix::TRANSPOSE, 9, 4);
    // A constant of zero registers, whose register 13 must stay at a fresh program's zero.
    add(ShaderConstant::WORLD_VIEW_MATRIX, ConstantMatrix::INVERT, 13, 0);
    // Base registers from a file: past INT_MAX and below 0 there is no register
    // (the sum must not overflow on the way there).
    add(ShaderConstant::USER_VALUES, -1, INT_MAX - 1, 3);
    // INT_MAX - 1 with 3 registers runs past INT_MAX, and -2 with 2 registers stays below 0;
    // neither may write any register.
    add(ShaderConstant::USER_VALUES, -1, -2, 2);

    // The world-view constants take the GL model-view current at enable time, so the known matrix
    // is loaded only around the enable and popped afterwards.
    Wm3::glMatrixMode(GL_MODELVIEW);
    Wm3::glPushMatrix();
    Wm3::glLoadMatrixf(KNOWN_COLUMNS.data());
    mRenderer->EnableVertexShader(shader);
    Wm3::glPopMatrix();

    // A fresh program's local parameters are zero.
    const std::array<float, 4> zero = {0.0f, 0.0f, 0.0f, 0.0f};
    // Register 0 is register 0 of the first constant, (1 + 0, 2, 3, 4); register 1 is its second,
    // (1 + 1, 2, 3, 4).
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 0), (std::array<float, 4>{1, 2, 3, 4})) << "type 24 as stored";
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 1), (std::array<float, 4>{2, 2, 3, 4}));
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 2), zero) << "type 22 stays";
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 3), (std::array<float, 4>{1, 2, 3, 4})) << "type 23 as stored";
    // Stored values are uploaded here even though this type value has no named source.
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 4), (std::array<float, 4>{1, 2, 3, 4})) << "type 30 as stored";
    // Register k holds row k; transposed, column k.
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 5), (std::array<float, 4>{1, 2, 0, 4}));
    // Register 7 is base 5 plus 2, so row 2 of the known matrix.
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 7), (std::array<float, 4>{3, 0, 2, 1}));
    // Register 9 is the transposed constant's first register: column 0, (1 0 3 0).
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 9), (std::array<float, 4>{1, 0, 3, 0}));
    // Register 12 is base 9 plus 3: column 3, (4 0 1 1).
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 12), (std::array<float, 4>{4, 0, 1, 1}));
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 13), zero) << "no registers, nothing uploaded";
    // Register 0 is read again after everything else to show that neither out-of-range constant
    // landed on it.
    EXPECT_EQ(LocalParameter(GL_VERTEX_PROGRAM_ARB, 0), (std::array<float, 4>{1, 2, 3, 4}));
    mRenderer->DisableVertexShader();
}

TEST_F(OpenGLEffectsTest, MatrixSourcesReachTheProgramWithTheirOptionsAndASingularInverseIsZero)
{
    SKIP_WITHOUT_RENDERER();
    if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GTEST_SKIP() << "no GL_ARB_vertex_program";
    }
    // Every constant here has 4 registers, so each matrix occupies registers base to base + 3.
    SmartPointer<VertexShader> shader(new TestShader<VertexShader>(PASS_THROUGH, 0));
    const auto add = [&](int type, int option, int base) {
        shader->mConstants.Append(SmartPointer<ShaderConstant>(new ShaderConstant(type, option, base, 4)));
    };
    add(ShaderConstant::WORLD_MATRIX, ConstantMatrix::INVERT, 0);
    add(ShaderConstant::WORLD_MATRIX, ConstantMatrix::INVERT_TRANSPOSE, 4);
    add(ShaderConstant::PROJECTION_MATRIX, -1, 8);
    add(ShaderConstant::WORLD_VIEW_PROJECTION_MATRIX, -1, 12);
    // Reads four consecutive local parameters into a row-major array, register base + k as row k.
    const auto registers = [](GLuint base) {
        std::array<float, 16> rows{};
        for (GLuint k = 0; k < 4; ++k)
        {
            const std::array<float, 4> row = LocalParameter(GL_VERTEX_PROGRAM_ARB, base + k);
            std::copy(row.begin(), row.end(), rows.begin() + 4 * k);
        }
        return rows;
    };
    const auto expectNear = [](const std::array<float, 16>& actual, const std::array<float, 16>& expected,
                                const char* what) {
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", element " << i;
        }
    };

    // The known matrix as the world: rows (1 2 0 4), (0 1 0 0), (3 0 2 1).
    Transformation known;
    // The world is the known matrix: its upper 3 by 3 with translation (4, 0, 1) and unit scale.
    known.Set(Matrix3f(1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 2.0f), Vector3f(4.0f, 0.0f, 1.0f),
        Vector3f(1.0f, 1.0f, 1.0f), false, false, false);
    mRenderer->UpdateWorldMatrix(known);
    // The projection is the known matrix and the model-view scales by 2, so that
    // P x MV doubles the first three columns (MV x P would double rows instead).
    constexpr std::array<float, 16> DOUBLE = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // Both GL stacks are pushed so the end of the test can pop them back; the world constants come
    // from UpdateWorldMatrix, the projection ones from these GL matrices.
    Wm3::glMatrixMode(GL_PROJECTION);
    Wm3::glPushMatrix();
    Wm3::glLoadMatrixf(KNOWN_COLUMNS.data());
    Wm3::glMatrixMode(GL_MODELVIEW);
    Wm3::glPushMatrix();
    Wm3::glLoadMatrixf(DOUBLE.data());
    mRenderer->EnableVertexShader(shader);

    // The inverse worked out by hand (det = 2), then its transpose.
    expectNear(registers(0), {1, -2, 0, -4, 0, 1, 0, 0, -1.5f, 3, 0.5f, 5.5f, 0, 0, 0, 1}, "world inverted");
    expectNear(
        registers(4), {1, 0, -1.5f, 0, -2, 1, 3, 0, 0, 0, 0.5f, 0, -4, 0, 5.5f, 1}, "world inverted, transposed");
    expectNear(registers(8), {1, 2, 0, 4, 0, 1, 0, 0, 3, 0, 2, 1, 0, 0, 0, 1}, "projection");
    // Doubling model-view's x, y and z scales columns 0 to 2 of the known matrix: row (1 2 0 4)
    // becomes (2 4 0 4).
    expectNear(registers(12), {2, 4, 0, 4, 0, 2, 0, 0, 6, 0, 4, 1, 0, 0, 0, 1}, "projection x model-view");

    // A world flattened along y has no inverse: both inverted constants are
    // uploaded as zeros over what the first enable put there.
    Transformation flat;
    // Scaling y by 0 makes the world matrix singular.
    flat.SetScale(Vector3f(1.0f, 0.0f, 1.0f));
    mRenderer->UpdateWorldMatrix(flat);
    // The second enable uploads again, so zeros must replace the inverse the first enable wrote.
    mRenderer->EnableVertexShader(shader);
    const std::array<float, 16> zero{};
    expectNear(registers(0), zero, "singular world inverted");
    expectNear(registers(4), zero, "singular world inverted, transposed");

    // The stacks are popped in the reverse order they were pushed, leaving model-view as the
    // current mode.
    mRenderer->DisableVertexShader();
    Wm3::glPopMatrix();
    Wm3::glMatrixMode(GL_PROJECTION);
    Wm3::glPopMatrix();
    Wm3::glMatrixMode(GL_MODELVIEW);
}

TEST_F(OpenGLEffectsTest, ShaderAttributeArraysGoToTheirRegistersIndices)
{
    SKIP_WITHOUT_RENDERER();
    if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GTEST_SKIP() << "no GL_ARB_vertex_program";
    }
    // Register slots map to GL attribute indices, e.g. slot 1 to 6, slot 4 to 7, slot 7 to 5,
    // while slot 0 and slot 12 keep their numbers.
    EXPECT_EQ(OpenGLRenderer::AttributeIndex(0), 0u);
    EXPECT_EQ(OpenGLRenderer::AttributeIndex(1), 6u);
    EXPECT_EQ(OpenGLRenderer::AttributeIndex(4), 7u);
    EXPECT_EQ(OpenGLRenderer::AttributeIndex(7), 5u);
    EXPECT_EQ(OpenGLRenderer::AttributeIndex(12), 12u);

    SmartPointer<VertexShader> shader(new TestShader<VertexShader>(PASS_THROUGH, 0));
    shader->mVector3fArrays.SetAt(1, SmartPointer<Vector3fArray>(new Vector3fArray(2, new Vector3f[2])));
    shader->mVector2fArrays.SetAt(3, SmartPointer<Vector2fArray>(new Vector2fArray(2, new Vector2f[2], 2)));
    struct Expected
    {
        GLuint index;
        int size;
    };
    // The 3-vector array at slot 1 lands at index 6 with size 3; the 2-vector array at slot 3 at
    // index 2 with size 2.
    const std::vector<Expected> mapped = {{6, 3}, {2, 2}};
    const auto enabled = [](GLuint index) {
        GLint on = 0;
        Wm3::glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &on);
        return on != 0;
    };
    mRenderer->EnableShaderAttributes(shader);
    for (const Expected& e : mapped)
    {
        EXPECT_TRUE(enabled(e.index)) << e.index;
        GLint size = 0;
        Wm3::glGetVertexAttribivARB(e.index, GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB, &size);
        EXPECT_EQ(size, e.size) << e.index;
    }
    // Neither array is enabled at its own slot number, only at its mapped index.
    EXPECT_FALSE(enabled(1));
    EXPECT_FALSE(enabled(3));
    // No array buffer is left bound, so the attribute pointers point into client memory.
    EXPECT_EQ(GetInteger(GL_ARRAY_BUFFER_BINDING), 0);
    // Disabling turns off exactly the mapped indices the enable turned on.
    mRenderer->DisableShaderAttributes(shader);
    for (const Expected& e : mapped)
    {
        EXPECT_FALSE(enabled(e.index)) << e.index;
    }
}

// An attribute array shorter than the geometry's vertices would have the draw
// read past its end: it is left unbound, as a short normal or colour array is.
TEST_F(OpenGLEffectsTest, AShaderAttributeArrayShorterThanTheVerticesIsNotBound)
{
    SKIP_WITHOUT_RENDERER();
    if (!IsExtensionComplete(GLGroup::ARB_vertex_program))
    {
        GTEST_SKIP() << "no GL_ARB_vertex_program";
    }
    SmartPointer<VertexShader> shader(new TestShader<VertexShader>(PASS_THROUGH, 0));
    // Three entries for the quad's four vertices make this array too short; slot 2's array has all
    // four.
    shader->mVector3fArrays.SetAt(1, SmartPointer<Vector3fArray>(new Vector3fArray(3, new Vector3f[3])));
    shader->mVector2fArrays.SetAt(2, SmartPointer<Vector2fArray>(new Vector2fArray(4, new Vector2f[4])));
    SmartPointer<ShaderEffect> effect(new ShaderEffect);
    effect->mVertexShader = shader;
    SmartPointer<TriMesh> quad = Quad(0.0f, 0.0f, 1.0f, 1.0f);
    quad->SetCurrentEffect(effect);
    const auto enabled = [](GLuint index) {
        GLint on = 0;
        Wm3::glGetVertexAttribivARB(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB, &on);
        return on != 0;
    };
    // Each flag starts at the opposite of its expected value, so a hook that never ran fails both
    // checks.
    bool shortEnabled = true;
    bool fullEnabled = false;
    mRenderer->mDuringDraw = [&](Geometry*) {
        shortEnabled = enabled(OpenGLRenderer::AttributeIndex(1));
        fullEnabled = enabled(OpenGLRenderer::AttributeIndex(2));
    };
    mRenderer->DrawGeometry(quad);
    mRenderer->mDuringDraw = nullptr;
    // The short array is dropped, but the geometry is still drawn once.
    EXPECT_EQ(mRenderer->mDraws, 1);
    EXPECT_FALSE(shortEnabled) << "three entries for four vertices";
    EXPECT_TRUE(fullEnabled);
}

// Whether GL's extension string names the extension as a whole word.
bool ContextLists(const char* name)
{
    // A context without an extension string counts as listing nothing.
    const auto* text = reinterpret_cast<const char*>(Wm3::glGetString(GL_EXTENSIONS));
    // Padding both ends with spaces lets the first and last names match, while a name that is only
    // a prefix, such as GL_NV_vertex_program against GL_NV_vertex_program2, does not.
    const std::string extensions = std::string(" ") + (text ? text : "") + " ";
    return extensions.find(std::string(" ") + name + " ") != std::string::npos;
}

// GL_VERSION begins "major.minor".
bool ContextIsAtLeast(int major, int minor)
{
    // A missing string, or one without two numbers, is treated as too old.
    const auto* text = reinterpret_cast<const char*>(Wm3::glGetString(GL_VERSION));
    int haveMajor = 0;
    int haveMinor = 0;
    if (!text || std::sscanf(text, "%d.%d", &haveMajor, &haveMinor) != 2)
    {
        return false;
    }
    // For example, 2.1 passes against 1.3 on the major number, and 1.2 fails it on the minor.
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

// The expected answers are worked out from what the live context reports, and then compared with
// SupportsEffect for each effect.
TEST_F(OpenGLEffectsTest, TheContextAcceptsEffectsByTheExtensionsAndLimitsItReports)
{
    SKIP_WITHOUT_RENDERER();
    // The program profiles by a shader's required-extension word.
    const std::vector<const char*> profiles = {"GL_ARB_vertex_program", "GL_NV_vertex_program",
        "GL_NV_vertex_program2", "GL_NV_vertex_program3", "GL_ARB_fragment_program", "GL_NV_texture_shader",
        "GL_NV_fragment_program", "GL_NV_fragment_program2"};
    // Either ARB program extension provides the program query.
    const bool programQuery = ContextLists("GL_ARB_vertex_program") || ContextLists("GL_ARB_fragment_program");
    GLint instructions = 0;
    GLint locals = 0;
    // Without the vertex program extension both limits stay 0, so every vertex program case is
    // expected to be refused.
    if (ContextLists("GL_ARB_vertex_program"))
    {
        Wm3::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, &instructions);
        Wm3::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, &locals);
    }
    const int units = mRenderer->GetTextureUnitCount();
    // Shadow maps need framebuffer objects, the combine environment from GL 1.3 or its extension,
    // at least 3 texture units and a 1024-texel texture size; FullDriver's 2 units and 512 texels
    // fail the last two.
    const bool shadowMaps = ContextLists("GL_EXT_framebuffer_object")
        && (ContextIsAtLeast(1, 3) || ContextLists("GL_ARB_texture_env_combine")) && units >= 3
        && GetInteger(GL_MAX_TEXTURE_SIZE) >= 1024;

    struct Case
    {
        std::string what;
        std::function<SmartPointer<Effect>()> effect;
        bool accepted;
    };
    std::vector<Case> cases = {
        {"texture effect on every unit", [&] { return WithTextures(new TextureEffect, units); }, true},
        {"texture effect past the units", [&] { return WithTextures(new TextureEffect, units + 1); }, false},
        {"alpha spot", [] { return WithTextures(new AlphaSpotEffect, 1); }, true},
        {"environment map", [] { return WithTextures(new EnvironmentMapEffect, 1); }, true},
        {"bump map", [] { return WithTextures(new BumpMapEffect, 2); }, false},
        {"gloss map", [] { return WithTextures(new GlossMapEffect, 1); }, false},
        {"planar shadow", [] { return SmartPointer<Effect>(new PlanarShadowEffect(1)); }, false},
        {"shader effect without shaders", [] { return Shaders(nullptr, nullptr); }, true},
        {"shadow map", [] { return SmartPointer<Effect>(new ShadowMapEffect); }, shadowMaps},
        {"vertex program past the instruction limit",
            [&] { return Shaders(new TestShader<VertexShader>(PASS_THROUGH, 0, instructions + 1, 0), nullptr); },
            false},
        {"vertex program past the local-parameter limit",
            [&] { return Shaders(new TestShader<VertexShader>(PASS_THROUGH, 0, 1, locals + 1), nullptr); }, false},
    };
    // Profiles 8 and 9 lie past the table, so listed is false and both shaders are expected
    // refused.
    for (int profile = 0; profile < 10; ++profile)
    {
        const bool listed = profile < static_cast<int>(profiles.size()) && ContextLists(profiles[profile]);
        // Each vertex shader asks for 1 instruction and 1 local parameter, so the driver's limits
        // must be at least 1; the profile is captured by value because the lambda runs after the
        // loop.
        cases.push_back({"vertex program of profile " + std::to_string(profile),
            [profile] { return Shaders(new TestShader<VertexShader>(PASS_THROUGH, profile, 1, 1), nullptr); },
            listed && programQuery && instructions >= 1 && locals >= 1});
        cases.push_back({"pixel program of profile " + std::to_string(profile),
            [profile] { return Shaders(nullptr, new TestShader<PixelShader>("!!ARBfp1.0\nEND\n", profile)); },
            listed && programQuery});
    }
    for (const Case& c : cases)
    {
        EXPECT_EQ(mRenderer->SupportsEffect(c.effect()), c.accepted) << c.what;
    }
}

TEST_F(OpenGLEffectsTest, ADepthTextureIsASquareOfItsSize)
{
    SKIP_WITHOUT_RENDERER();
    // A depth texture of size 64 is expected as a 64 by 64 texture with at least 24 depth bits,
    // nearest filtering and edge clamping.
    SmartPointer<DepthTexture> texture(new DepthTexture);
    texture->mSize = 64;
    ResourceId id;
    mRenderer->CreateDepthTexture(id, texture);
    GLuint name = 0;
    id.Get(sizeof(name), &name);
    ASSERT_NE(name, 0u);
    Wm3::glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    Wm3::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 64);
    Wm3::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 64);
    Wm3::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &value);
    EXPECT_GE(value, 24);
    Wm3::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    Wm3::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    Wm3::glBindTexture(GL_TEXTURE_2D, 0);
    // The GL texture came straight from CreateDepthTexture, so the test deletes it itself.
    Wm3::glDeleteTextures(1, &name);

    SmartPointer<Texture> colors(new Texture);
    ResourceId none;
    // A plain Texture carries no depth-map size, and the id is expected to stay empty.
    mRenderer->CreateDepthTexture(none, colors);
    GLuint nothing = 0;
    none.Get(sizeof(nothing), &nothing);
    EXPECT_EQ(nothing, 0u) << "a texture of colours has no depth-map size";
}

TEST_F(OpenGLEffectsTest, TheShadowTintShowsOnlyTextureZeroInTheShadowColourAndLeavesTheTextureAlone)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<ShadowMapEffect> shadowMap(new ShadowMapEffect);
    shadowMap->mShadowColor = Vector3f(0.25f, 0.5f, 0.75f);
    SmartPointer<Effect> caster = WithTextures(new TextureEffect, 2);
    // Points into the caster's textures, which the caster keeps alive.
    Texture* first = caster->mTextures[0];
    first->mApplyMode = Texture::AM_COMBINE;
    first->mCombineSrcRGB[0] = 1;
    first->mBlendColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    // With a shadow map as node effect and its pass as constructed, only texture 0 of a caster is
    // enabled, and it is tinted.
    mRenderer->SetNodeEffect(shadowMap);

    // Unit 1 in this pass must leave 2D texturing off.
    mRenderer->EnableTexture(1, 1, caster);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_2D)) << "only texture 0 in the depth pass";

    mRenderer->EnableTexture(0, 0, caster);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_TEXTURE_2D));
    GLint mode = 0;
    Wm3::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_COMBINE);
    std::array<float, 4> color{};
    Wm3::glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color.data());
    // The tint is the shadow colour with alpha 1, taken as the constant source of the combine.
    EXPECT_EQ(color, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    GLint source = 0;
    Wm3::glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB, &source);
    EXPECT_EQ(source, GL_CONSTANT);
    mRenderer->DisableTexture(0, 0, caster);
    // The caster's own combine settings survive the pass.
    EXPECT_EQ(first->mApplyMode, Texture::AM_COMBINE);
    EXPECT_EQ(first->mCombineSrcRGB[0], 1);
    EXPECT_EQ(first->mBlendColor.b, 0.3f);

    // After the depth pass every texture unit is enabled as usual.
    shadowMap->mPass = ShadowMapEffect::AFTER_DEPTH_PASS;
    mRenderer->EnableTexture(1, 1, caster);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_TEXTURE_2D)) << "after the depth pass every texture";
    mRenderer->DisableTexture(1, 1, caster);
    // Cleared so the renderer does not refer to this test's shadow map when the scene ends.
    mRenderer->SetNodeEffect(nullptr);
}

// ---- draw functions ---------------------------------------------------------------------------

// A node with one screen-space quad under it and the effect as its current one.
struct EffectScene
{
    // The node under test; it also holds one alternative TextureEffect.
    SmartPointer<Node> mNode;
    // The quad drawn under the node.
    SmartPointer<TriMesh> mQuad;
};

// The quad becomes the node's child, one TextureEffect is added to the node's effect list, and the
// given effect becomes the current one; tests then check that drawing kept both.
EffectScene SceneWith(Effect* effect, SmartPointer<TriMesh> quad)
{
    EffectScene scene{SmartPointer<Node>(new Node), quad};
    scene.mNode->AttachChild(quad);
    scene.mNode->AddEffect(SmartPointer<Effect>(new TextureEffect));
    scene.mNode->SetCurrentEffect(effect);
    scene.mNode->UpdateGeometricState(0.0, true);
    scene.mNode->UpdateRenderState();
    return scene;
}

TEST_F(OpenGLEffectsTest, NodeEffectsDrawTheSubtreeAndKeepTheNodesEffects)
{
    SKIP_WITHOUT_RENDERER();
    const std::vector<std::pair<const char*, std::function<Effect*()>>> effects = {
        {"alpha spot", [] { return new AlphaSpotEffect; }},
        {"environment map", [] { return new EnvironmentMapEffect; }},
        {"planar reflection", [] { return new PlanarReflectionEffect(0); }},
        {"point sprite", [] { return new PointSpriteEffect; }},
        // A geometry's effect on a node: the subtree as if the node had none.
        {"plain", [] { return new Effect; }},
        {"shader", [] { return new ShaderEffect; }},
        {"bump map", [] { return new BumpMapEffect; }},
        {"gloss map", [] { return new GlossMapEffect; }},
    };
    for (const auto& [what, make] : effects)
    {
        SmartPointer<Effect> effect(make());
        EffectScene scene = SceneWith(effect, Quad(0.0f, 0.0f, 1.0f, 1.0f));
        // Kept to show that drawing neither swaps nor removes the node's added effect.
        Effect* alternative = scene.mNode->GetEffect(0);
        mRenderer->mDraws = 0;
        mRenderer->DrawInScreenSpace(scene.mQuad);
        // The counter is reset after the screen-space draw so only the node draw is counted.
        mRenderer->mDraws = 0;
        // As Renderer::DrawNode: the node's current effect draws it.
        mRenderer->mWorldTransformation = false;
        // The world transformation flag is turned off around the node draw and restored after, so
        // later draws see the fixture's value.
        scene.mNode->Draw(mRenderer.get(), true);
        mRenderer->mWorldTransformation = true;
        // Every effect class draws the subtree's one quad exactly once.
        EXPECT_EQ(mRenderer->mDraws, 1) << what;
        EXPECT_EQ(scene.mNode->GetCurrentEffect(), effect.Get()) << what;
        ASSERT_EQ(scene.mNode->GetEffectQuantity(), 1) << what;
        EXPECT_EQ(scene.mNode->GetEffect(0), alternative) << what;
    }
}

TEST_F(OpenGLEffectsTest, PointSpritesDrawWhatTheyWereEnteredWithAsSprites)
{
    SKIP_WITHOUT_RENDERER();
    if (!mRenderer->IsExtensionSupported("GL_ARB_point_sprite"))
    {
        GTEST_SKIP() << "no GL_ARB_point_sprite";
    }
    SmartPointer<Effect> sprites(new PointSpriteEffect);
    SmartPointer<TriMesh> cloud = Quad(0.0f, 0.0f, 1.0f, 1.0f);
    cloud->SetCurrentEffect(sprites);
    bool spriteOn = false;
    GLint replace = GL_FALSE;
    // The hook records point sprite state while the geometry is drawn, since the effect turns it
    // off again afterwards.
    mRenderer->mDuringDraw = [&](Geometry*) {
        spriteOn = Wm3::glIsEnabled(GL_POINT_SPRITE_ARB);
        Wm3::glGetTexEnviv(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, &replace);
    };

    // As a geometry's effect: that geometry.
    mRenderer->DrawInScreenSpace(cloud);
    EXPECT_EQ(mRenderer->mDraws, 1);
    EXPECT_TRUE(spriteOn);
    EXPECT_EQ(replace, GL_TRUE);
    // After the draw point sprites are off again.
    EXPECT_FALSE(Wm3::glIsEnabled(GL_POINT_SPRITE_ARB));

    // As a node's effect: the node's subtree.
    SmartPointer<Effect> nodeSprites(new PointSpriteEffect);
    // mDraws is not reset, so the node draw brings the count from 1 to 2.
    EffectScene scene = SceneWith(nodeSprites, Quad(0.0f, 0.0f, 1.0f, 1.0f));
    spriteOn = false;
    mRenderer->mWorldTransformation = false;
    scene.mNode->Draw(mRenderer.get(), true);
    mRenderer->mWorldTransformation = true;
    EXPECT_EQ(mRenderer->mDraws, 2);
    EXPECT_TRUE(spriteOn);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_POINT_SPRITE_ARB));
    mRenderer->mDuringDraw = nullptr;
}

// A driver without point sprites must not lose what the effect holds: Mesa is
// told to hide the extension before its first context, in a process of its own.
TEST(OpenGLPointSpriteTest, WithoutPointSpritesTheGeometryIsStillDrawn)
{
    // The override has to be set before the first context exists, which is why the test runs in a
    // fresh process.
    EXPECT_IN_FRESH_PROCESS({
        setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_point_sprite", 1);
        const Platform::WindowHandle window = OpenRendererWindow(64, 32);
        {
            DrawProbe renderer(window, FrameBufferSettings(), 64, 32, FullQualityTextureManager(), 0);
            if (renderer.IsInitialized())
            {
                // Without the extension, the sprite effect still lets the cloud be drawn once.
                EXPECT_FALSE(renderer.IsExtensionSupported("GL_ARB_point_sprite"));
                SmartPointer<TriMesh> cloud = Quad(0.0f, 0.0f, 1.0f, 1.0f);
                cloud->SetCurrentEffect(SmartPointer<Effect>(new PointSpriteEffect));
                renderer.DrawInScreenSpace(cloud);
                EXPECT_EQ(renderer.mDraws, 1);
            }
        }
        Platform::DestroyWindow(window);
    });
}

TEST_F(OpenGLEffectsTest, PlanarReflectionsMarkOnePlanePerStencilValueAndLeaveTheTestsOff)
{
    SKIP_WITHOUT_RENDERER();
    // With 8 stencil bits, 2^8 - 1 = 255 of the 300 planes can be marked and drawn; the other 45
    // are not.
    ASSERT_EQ(GetInteger(GL_STENCIL_BITS), 8);
    SmartPointer<TriMesh> plane = Quad(0.0f, 0.0f, 1.0f, 0.5f);
    SmartPointer<PlanarReflectionEffect> reflection(new PlanarReflectionEffect(300));
    for (int i = 0; i < 300; ++i)
    {
        reflection->SetPlane(i, plane);
        reflection->SetReflectance(i, 0.5f);
    }
    EffectScene scene = SceneWith(reflection, Quad(0.25f, 0.25f, 0.75f, 0.75f));
    int planeDraws = 0;
    // Counts only draws of the plane geometry by address.
    mRenderer->mDuringDraw = [&](Geometry* geometry) { planeDraws += geometry == plane.Get() ? 1 : 0; };
    mRenderer->mWorldTransformation = false;
    scene.mNode->Draw(mRenderer.get(), true);
    mRenderer->mWorldTransformation = true;
    mRenderer->mDuringDraw = nullptr;
    // Mark, depth reset and blend: three draws of each of 255 planes.
    EXPECT_EQ(planeDraws, 3 * 255);
    // The scene after the planes is drawn with its own depth state, which the
    // renderer applies again since the passes changed depth behind its cache.
    EXPECT_TRUE(Wm3::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_CLIP_PLANE0));
    std::array<float, 2> range{};
    Wm3::glGetFloatv(GL_DEPTH_RANGE, range.data());
    EXPECT_EQ(range, (std::array<float, 2>{0.0f, 1.0f}));
    EXPECT_EQ(scene.mNode->GetCurrentEffect(), reflection.Get());
    EXPECT_EQ(scene.mNode->GetEffectQuantity(), 1);
    // Reverse culling, used while the mirrored scene is drawn, is off again afterwards.
    EXPECT_FALSE(mRenderer->mReverseCull);
}

// A controller in the reflected subtree drops the plane, which only the effect
// held, while the reflection is drawn: the plane is still drawn whole this frame.
TEST_F(OpenGLEffectsTest, APlaneDroppedWhileTheReflectionIsDrawnIsStillDrawnWhole)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<PlanarReflectionEffect> reflection(new PlanarReflectionEffect(1));
    reflection->SetPlane(0, Quad(0.0f, 0.0f, 1.0f, 0.5f));
    reflection->SetReflectance(0, 0.5f);
    // Kept only to compare draws by address, since the effect may drop the plane.
    const Geometry* plane = reflection->GetPlane(0);
    EffectScene scene = SceneWith(reflection, Quad(0.25f, 0.25f, 0.75f, 0.75f));
    // The controller's lambda holds a raw pointer; the reflection SmartPointer keeps the effect
    // alive for the test.
    PlanarReflectionEffect* edited = reflection;
    // The controller runs as the quad is drawn, which happens after the plane was taken for this
    // frame's passes.
    scene.mQuad->AttachController(SmartPointer<Controller>(new PreDrawEdit([edited] { edited->SetPlane(0, nullptr); })));
    int planeDraws = 0;
    mRenderer->mDuringDraw = [&](Geometry* geometry) { planeDraws += geometry == plane ? 1 : 0; };
    mRenderer->mWorldTransformation = false;
    scene.mNode->Draw(mRenderer.get(), true);
    mRenderer->mWorldTransformation = true;
    mRenderer->mDuringDraw = nullptr;
    // All three passes still reach the plane after it was dropped.
    EXPECT_EQ(planeDraws, 3) << "mark, depth reset and blend";
    // The drop itself stays in effect after the draw.
    EXPECT_EQ(reflection->GetPlane(0), nullptr);
}

// A 2 x 2 texture of one RGBA texel, uploaded by the renderer's texture manager.
SmartPointer<Texture> UniformTexture(OpenGLRenderer& renderer, const std::array<unsigned char, 4>& texel)
{
    SmartPointer<Texture> texture(new Texture);
    // A 2 by 2 RGBA target with nearest filters, so every sample returns the one texel.
    texture->mTargetWidth = 2;
    texture->mTargetHeight = 2;
    texture->mTargetFormat = Image::RGBA8888;
    texture->mTargetInternalFormat = Image::RGBA8888;
    texture->mMinFilter = Texture::MN_NEAREST;
    texture->mMagFilter = Texture::MG_NEAREST;
    TextureManagerImpl* manager = renderer.GetTextureManagerImpl();
    // Binding and updating through the manager creates the GL texture before its name is read
    // back.
    manager->Bind(texture);
    manager->Update(false);
    GLuint name = 0;
    manager->GetResource(texture, sizeof(name), &name);
    std::array<unsigned char, 16> texels{};
    // 16 bytes are 4 texels of 4 channels, each filled with the same texel.
    for (std::size_t i = 0; i < texels.size(); ++i)
    {
        texels[i] = texel[i % 4];
    }
    Wm3::glBindTexture(GL_TEXTURE_2D, name);
    Wm3::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Unbinding afterwards leaves GL texture binding as it was before.
    Wm3::glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The unit quad facing the fixture's camera (+z), normals +z, u along x and v
// along y, lit by one white directional light shining along -(0.6, 0, 0.8) and
// reflecting it through the material.
constexpr float TO_LIGHT_X = 0.6f;
// (0.6, 0, 0.8) has length 1 (0.36 + 0.64 = 1), so n . l = 0.8 for the +z normal.
constexpr float TO_LIGHT_Z = 0.8f;

struct LitQuad
{
    // The quad with normals added and the material and light attached.
    SmartPointer<TriMesh> mMesh;
    // The directional light, kept so an effect can refer to it.
    SmartPointer<Light> mLight;
    // Texture coordinates equal to each corner's x and y, so u runs along x.
    SmartPointer<Vector2fArray> mUVs;
};

LitQuad MakeLitQuad(MaterialState* material)
{
    // The texture coordinates follow the corner order Quad uses: (0,0), (1,0), (1,1), (0,1).
    LitQuad quad{Quad(0.0f, 0.0f, 1.0f, 1.0f), SmartPointer<Light>(new Light(Light::LT_DIRECTIONAL)),
        SmartPointer<Vector2fArray>(new Vector2fArray(4,
            new Vector2f[4]{Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 1.0f)}))};
    const Vector3f normal(0.0f, 0.0f, 1.0f);
    quad.mMesh->mNormals = new Vector3fArray(4, new Vector3f[4]{normal, normal, normal, normal});
    quad.mLight->mDiffuse = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    quad.mLight->mSpecular = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // The third vector, (0.8, 0, -0.6), is perpendicular to the direction: -0.48 + 0 + 0.48 = 0.
    quad.mLight->SetFrame(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(-TO_LIGHT_X, 0.0f, -TO_LIGHT_Z),
        Vector3f(0.0f, 1.0f, 0.0f), Vector3f(TO_LIGHT_Z, 0.0f, -TO_LIGHT_X));
    // No emissive and no ambient, with white diffuse, leaves n . l = 0.8 as the only diffuse term;
    // specular is left to the caller.
    material->mEmissive = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    material->mAmbient = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    material->mDiffuse = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    quad.mMesh->AttachGlobalState(material);
    quad.mMesh->AttachLight(quad.mLight);
    quad.mMesh->UpdateGeometricState(0.0, true);
    quad.mMesh->UpdateRenderState();
    return quad;
}

void ExpectBytes(const std::vector<unsigned char>& pixel, const std::array<int, 3>& expected, const char* what)
{
    // ASSERT_EQ stops before a short pixel is indexed; each channel may be off by 2 for rounding
    // to bytes.
    ASSERT_EQ(pixel.size(), 3u) << what;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pixel[i], expected[i], 2) << what << ", channel " << i;
    }
}

TEST_F(OpenGLEffectsTest, ABumpMapLightsTheBaseTextureByTheNormalMapsDotWithTheLightVector)
{
    SKIP_WITHOUT_RENDERER();
    // Worked by hand. The tangent is +x (u runs along x), the binormal tangent x
    // normal = -y, the normal +z; the light vector l = (0.6, 0, 0.8) in that frame
    // becomes the colour (l + 1) / 2 = (0.8, 0.5, 0.9).
    constexpr std::array<float, 3> LIGHT_VECTOR_COLOR = {0.8f, 0.5f, 0.9f};
    // A normal tilted towards +x: (153, 128, 204) / 255 = (0.6, 0.502, 0.8).
    constexpr std::array<unsigned char, 4> NORMAL_TEXEL = {153, 128, 204, 255};
    // First pass, dot3 of texel and colour:
    // 4 ((0.6 - 0.5)(0.8 - 0.5) + (0.502 - 0.5)(0.5 - 0.5) + (0.8 - 0.5)(0.9 - 0.5)) = 0.6.
    constexpr int DOT3 = 153;
    // Second pass: n . l = 0.8 times the white light's and the material's diffuse
    // 1 (no ambient, no specular), modulating the base texel, then multiplied
    // into the first pass: (200, 100, 50) x 0.8 x 0.6.
    constexpr std::array<unsigned char, 4> BASE_TEXEL = {200, 100, 50, 255};
    // For example, 200 x 0.8 x 0.6 = 96 and 100 x 0.48 = 48.
    constexpr std::array<int, 3> LIT_BASE_TIMES_DOT3 = {96, 48, 24};

    SmartPointer<MaterialState> material(new MaterialState);
    material->mSpecular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    LitQuad quad = MakeLitQuad(material);
    SmartPointer<BumpMapEffect> bump(new BumpMapEffect);
    bump->mLight = quad.mLight;
    SmartPointer<Texture> base = UniformTexture(*mRenderer, BASE_TEXEL);
    base->mApplyMode = Texture::AM_MODULATE;
    SmartPointer<Texture> normalMap = UniformTexture(*mRenderer, NORMAL_TEXEL);
    // Dot3 RGB of the texel (source 0, texture) and the light vector (source 1,
    // primary colour).
    normalMap->mApplyMode = Texture::AM_COMBINE;
    // Combine function 6 with sources 0 and 1 is the dot3 of texel and primary colour described
    // above.
    normalMap->mCombineFuncRGB = 6;
    normalMap->mCombineSrcRGB[0] = 0;
    normalMap->mCombineSrcRGB[1] = 1;
    bump->mTextures.Append(base);
    bump->mTextures.Append(normalMap);
    bump->mUVs.Append(quad.mUVs);
    bump->mUVs.Append(quad.mUVs);
    // Four entries, one per vertex, into which the effect writes each vertex's light vector as a
    // colour.
    bump->mColorRGBs = new ColorRGBArray(4, new ColorRGB[4]);
    quad.mMesh->SetCurrentEffect(bump);

    const TwoPasses centre = DrawReadingTheCentre(quad.mMesh);

    // Every vertex shares the same tangent frame, so vertex 0's colour stands for all four.
    const ColorRGB& computed = bump->mColorRGBs->GetData()[0];
    EXPECT_NEAR(computed.r, LIGHT_VECTOR_COLOR[0], 1e-6f);
    EXPECT_NEAR(computed.g, LIGHT_VECTOR_COLOR[1], 1e-6f);
    EXPECT_NEAR(computed.b, LIGHT_VECTOR_COLOR[2], 1e-6f);
    ExpectBytes(centre.mFirst, {DOT3, DOT3, DOT3}, "normal map against the light vectors");
    ExpectBytes(centre.mBoth, LIT_BASE_TIMES_DOT3, "lit base texture multiplied in");
    // Blending and lighting used by the passes are off again after the draw.
    EXPECT_FALSE(Wm3::glIsEnabled(GL_BLEND));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_LIGHTING));
}

TEST_F(OpenGLEffectsTest, AGlossMapScalesTheSpecularLightByTheBaseTexturesAlpha)
{
    SKIP_WITHOUT_RENDERER();
    // Worked by hand. The viewer is at infinity along +z, so the half vector is
    // (0.6, 0, 0.8 + 1) / |..| and (n . h)^2 = 1.8^2 / (0.6^2 + 1.8^2) = 0.9 with
    // shininess 2. First pass, specular only: 0.9 x the material's specular
    // (1, 0.5, 0.25) = (0.9, 0.45, 0.225).
    constexpr float SHININESS = 2.0f;
    // 0.9 x 255 = 229.5 rounds to 230; 0.225 x 255 = 57.4 to 57.
    constexpr std::array<int, 3> SPECULAR = {230, 115, 57};
    // Second pass, ambient and diffuse: n . l = 0.8 modulating the base texel,
    // added to the specular pass times the texel's alpha 128 / 255:
    // (80, 40, 20) + (229.5, 114.75, 57.4) x 0.502.
    constexpr std::array<unsigned char, 4> BASE_TEXEL = {100, 50, 25, 128};
    // For example, 80 + 229.5 x 0.502 = 195.2, and 40 + 114.75 x 0.502 = 97.6.
    constexpr std::array<int, 3> DIFFUSE_PLUS_GLOSS = {195, 98, 49};

    SmartPointer<MaterialState> material(new MaterialState);
    material->mSpecular = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    material->mShininess = SHININESS;
    LitQuad quad = MakeLitQuad(material);
    SmartPointer<GlossMapEffect> gloss(new GlossMapEffect);
    SmartPointer<Texture> base = UniformTexture(*mRenderer, BASE_TEXEL);
    base->mApplyMode = Texture::AM_MODULATE;
    gloss->mTextures.Append(base);
    gloss->mUVs.Append(quad.mUVs);
    quad.mMesh->SetCurrentEffect(gloss);

    const TwoPasses centre = DrawReadingTheCentre(quad.mMesh);

    ExpectBytes(centre.mFirst, SPECULAR, "specular pass");
    ExpectBytes(centre.mBoth, DIFFUSE_PLUS_GLOSS, "textured diffuse pass added");
    // Blending and lighting used by the passes are off again after the draw.
    EXPECT_FALSE(Wm3::glIsEnabled(GL_BLEND));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_LIGHTING));
}

SmartPointer<Effect> Colored(const ColorRGBA& color, int vertices)
{
    // Callers pass the vertex count of the mesh it colours: 4 for the floor, 8 for the cube.
    SmartPointer<Effect> effect(new Effect);
    auto* colors = new ColorRGBA[vertices];
    std::fill(colors, colors + vertices, color);
    effect->mColorRGBAs = new ColorRGBAArray(vertices, colors);
    return effect;
}

// A grey floor y = 0 over [-1, 1]^2 facing +y, with a stencil state of its own
// (off), as a loaded plane has: drawing the floor applies it.
SmartPointer<TriMesh> Floor()
{
    // From (v1 - v0) x (v2 - v0) = (2, 0, 0) x (2, 0, -2) = (0, 4, 0), the floor faces +y.
    auto* corners = new Vector3f[4]{Vector3f(-1.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 1.0f),
        Vector3f(1.0f, 0.0f, -1.0f), Vector3f(-1.0f, 0.0f, -1.0f)};
    SmartPointer<TriMesh> floor(
        new TriMesh(new Vector3fArray(4, corners), new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}), false, false));
    floor->SetCurrentEffect(Colored(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f), 4));
    // A default stencil state of its own; drawing the floor applies it.
    floor->AttachGlobalState(new StencilBufferState);
    floor->UpdateGeometricState(0.0, true);
    floor->UpdateRenderState();
    return floor;
}

// A red cube of half extent 0.25 centred 1 above the floor.
SmartPointer<TriMesh> RedCube()
{
    StandardMesh shapes;
    SmartPointer<TriMesh> cube = shapes.Box(0.25f, 0.25f, 0.25f);
    // The box spans y from 0.75 to 1.25, above the floor.
    cube->mLocal.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    cube->SetCurrentEffect(Colored(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), 8));
    return cube;
}

TEST_F(OpenGLEffectsTest, PlanarReflectionsAndShadowsFallInsideThePlaneOnly)
{
    SKIP_WITHOUT_RENDERER();
    ASSERT_GT(GetInteger(GL_STENCIL_BITS), 0);
    const float diagonal = std::sqrt(0.5f);
    // The camera looks along (0, -1, -1) from a distance of 5, with a 4.8 by 2.4 frustum at near
    // 1.
    mCamera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, diagonal, -diagonal),
        Vector3f(0.0f, -diagonal, -diagonal), false);
    mCamera->SetLocation(Vector3f(0.0f, 5.0f * diagonal, 5.0f * diagonal), false);
    mCamera->SetFrustum(-2.4f, 2.4f, -1.2f, 1.2f, 1.0f, 20.0f);
    mCamera->UpdateGeometricState(0.0, true);
    // The camera changed after SetUp began the scene, so it is applied to the renderer again.
    mRenderer->ApplyCamera();
    mRenderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 1.0f));

    // The floor lies outside the node, the cube under it. The camera looks down
    // along (0, -1, -1) at 0.075 units per pixel: a point shows at pixel
    // (32 + x / 0.075, 16 + (y - z) / (0.075 sqrt 2)).
    // The light shines along (0, -1, 1): the cube's shadow covers z in [0.5, 1.5]
    // of the floor, as its mirror image does on screen, both at x in [-0.25, 0.25].
    SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
    light->SetFrame(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, -diagonal, diagonal),
        Vector3f(0.0f, diagonal, diagonal), Vector3f(-1.0f, 0.0f, 0.0f));
    // Pixels: on the floor where the image falls (z = 0.8), on the floor beside it,
    // where it would fall past the floor's edge (z = 1.22), and on the cube.
    constexpr int FALLS_X = 32;
    // z = 0.8 on the floor shows at row 16 - 0.8 / (0.075 sqrt 2) = 16 - 7.5, about 8.
    constexpr int FALLS_Y = 8;
    // x = 9 x 0.075 = 0.675, outside the image's 0.25 but inside the floor's 1.
    constexpr int BESIDE_X = 41;
    constexpr int PAST_EDGE_Y = 4;
    constexpr int CUBE_Y = 25;
    constexpr std::array<int, 3> FLOOR = {128, 128, 128};
    constexpr std::array<int, 3> BACKGROUND = {0, 0, 255};
    constexpr std::array<int, 3> CUBE = {255, 0, 0};
    // Reflectance 0.25: the floor at 0.75 over the red image at 0.25.
    constexpr float REFLECTANCE = 0.25f;
    // 0.75 x 128 + 0.25 x 255 = 159.75 rounds to 160 in red, and 0.75 x 128 = 96 in green and
    // blue.
    constexpr std::array<int, 3> REFLECTED = {160, 96, 96};
    // Shadow colour black at alpha 0.5 over the grey floor.
    const ColorRGBA shadowColor(0.0f, 0.0f, 0.0f, 0.5f);
    // Half of the grey floor's 128 is 64.
    constexpr std::array<int, 3> SHADOWED = {64, 64, 64};

    struct Case
    {
        const char* what;
        std::function<SmartPointer<Effect>(TriMesh* floor)> effect;
        std::array<int, 3> falls;
        // The reflection draws the scene last, with its own depth state again.
        bool depthTestAfter;
    };
    const std::vector<Case> cases = {
        {"reflection",
            [&](TriMesh* floor) {
                SmartPointer<PlanarReflectionEffect> reflection(new PlanarReflectionEffect(1));
                // The plane is the floor itself, which stays outside the node.
                reflection->SetPlane(0, floor);
                reflection->SetReflectance(0, REFLECTANCE);
                return SmartPointer<Effect>(reflection);
            },
            REFLECTED, true},
        {"shadow",
            [&](TriMesh* floor) {
                SmartPointer<PlanarShadowEffect> shadow(new PlanarShadowEffect(1));
                shadow->SetPlane(0, floor);
                // The light shines along (0, -1, 1), so a point at height y shifts by y in z on
                // the floor: the cube's y from 0.75 to 1.25 around z = 0 becomes z from 0.5 to
                // 1.5.
                shadow->SetLight(0, light);
                shadow->SetShadowColor(0, shadowColor);
                return SmartPointer<Effect>(shadow);
            },
            SHADOWED, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh floor and a cleared frame, so nothing from the other case
        // remains.
        SmartPointer<TriMesh> floor = Floor();
        SmartPointer<Effect> planar = c.effect(floor);
        EffectScene scene = SceneWith(planar, RedCube());
        Effect* alternative = scene.mNode->GetEffect(0);
        mRenderer->ClearBuffers();
        scene.mNode->Draw(mRenderer.get(), false);

        ExpectBytes(PixelAt(FALLS_X, FALLS_Y), c.falls, "where the image falls on the floor");
        ExpectBytes(PixelAt(BESIDE_X, FALLS_Y), FLOOR, "beside it on the floor");
        // The image would fall past the floor's edge at z = 1, and only the background shows
        // there.
        ExpectBytes(PixelAt(FALLS_X, PAST_EDGE_Y), BACKGROUND, "past the floor's edge");
        ExpectBytes(PixelAt(FALLS_X, CUBE_Y), CUBE, "the cube");
        // Depth testing ends on after the reflection and off after the shadow.
        EXPECT_EQ(static_cast<bool>(Wm3::glIsEnabled(GL_DEPTH_TEST)), c.depthTestAfter);
        EXPECT_FALSE(Wm3::glIsEnabled(GL_STENCIL_TEST));
        std::array<float, 2> range{};
        Wm3::glGetFloatv(GL_DEPTH_RANGE, range.data());
        EXPECT_EQ(range, (std::array<float, 2>{0.0f, 1.0f}));
        // Both effects keep the node's current effect and its one added effect.
        EXPECT_EQ(scene.mNode->GetCurrentEffect(), planar.Get());
        ASSERT_EQ(scene.mNode->GetEffectQuantity(), 1);
        EXPECT_EQ(scene.mNode->GetEffect(0), alternative);
    }
}

}
