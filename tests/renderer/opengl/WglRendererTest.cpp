/*
 * Exercises the WGL OpenGL renderer against a live GL context and checks each result by reading GL
 * state or pixels back after the renderer call. The settings, capability-level and bad-window
 * tests need no context. The rest run on RendererFixture, which supplies mRenderer, mWindow,
 * WIDTH, HEIGHT, ReadFrame and GetInteger, and skip through SKIP_WITHOUT_RENDERER when no context
 * could be made. Several tests set GL state themselves before a renderer call and then confirm the
 * call left it unchanged. Those cases are alignments, list base, depth test, colour mask, scissor
 * and matrix stack depth.
 */
#include "renderer/opengl/WglRenderer.h"

#include "ObjectFiles.h"
#include "RendererFixture.h"
#include "foundation/math/ColorRGBA.h"
#include "foundation/object/SmartPointer.h"
#include "renderer/opengl/GLImports.h"
#include "scene/camera/ParallelCamera.h"
#include "scene/camera/PerspectiveCamera.h"
#include "imaging/Texture.h"
#include "renderer/opengl/GLCapabilities.h"
#include "scene/states/ColorBufferState.h"
#include "scene/states/StencilBufferState.h"
#include "scene/states/ZBufferState.h"
#include "texturing/TextureManagerImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Wm3::ColorRGB;
using Wm3::FrameBufferSettings;
using Wm3::WglRenderer;

namespace
{

// Fills a 16-float array in GL's column-major order, so element 4 * column + row holds matrix
// entry (row, column). The array is value-initialized, so a query that writes nothing leaves zeros
// rather than garbage.
std::array<float, 16> GetMatrix(GLenum name)
{
    std::array<float, 16> matrix{};
    Wm3::glGetFloatv(name, matrix.data());
    return matrix;
}

}

// DescribeSettings is static, so the mapping from settings to pixel-format descriptor is checked
// without any window or context. In the table, buffering 1 gives flags 0x1025 while buffering 0
// and 2 give 0x1024. Depth format 7 falls back to 16 bits, the same as format 1.
TEST(WglRendererSettings, DescribesTheFrameBufferTheSettingsAskFor)
{
    struct Case
    {
        int mColor, mDepth, mStencil, mBuffering;
        std::uint32_t mFlags;
        int mColorBits, mDepthBits, mStencilBits;
    };
    const Case cases[] = {
        {0, 3, 1, 1, 0x1025, 32, 32, 8},
        {1, 0, 0, 0, 0x1024, 16, 0, 0},
        {2, 1, 2, 1, 0x1025, 32, 16, 0},
        {0, 2, 1, 2, 0x1024, 32, 24, 8},
        {0, 7, 1, 1, 0x1025, 32, 16, 8},
    };
    for (const Case& c : cases)
    {
        FrameBufferSettings settings;
        settings.mColorFormat = c.mColor;
        settings.mDepthFormat = c.mDepth;
        settings.mStencilFormat = c.mStencil;
        settings.mBuffering = c.mBuffering;
        const Platform::PixelFormatDescriptor descriptor = WglRenderer::DescribeSettings(settings);
        // Every case fails on the same source line, so the trace labels each failure with the
        // inputs that produced it.
        SCOPED_TRACE(testing::Message() << "colour " << c.mColor << " depth " << c.mDepth << " stencil "
                                        << c.mStencil << " buffering " << c.mBuffering);
        EXPECT_EQ(descriptor.mFlags, c.mFlags);
        EXPECT_EQ(descriptor.mColorBits, c.mColorBits);
        EXPECT_EQ(descriptor.mDepthBits, c.mDepthBits);
        EXPECT_EQ(descriptor.mStencilBits, c.mStencilBits);
    }
}

TEST(WglRendererConstruction, AWindowWithoutDeviceLeavesTheRendererUninitialized)
{
    // The capture has to exist before the renderer is built, because it only collects lines logged
    // while it lives.
    TestSupport::LogCapture log;
    // Window handle 0 has no device to choose a pixel format on, so construction must fail softly:
    // no exception, an uninitialized renderer and one logged message.
    WglRenderer renderer(0, FrameBufferSettings(), 64, 32, nullptr, 0);
    EXPECT_FALSE(renderer.IsInitialized());
    const auto messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "|OGL: no valid pixelformat found"), messages.end());
}

using WglRendererTest = RendererFixture;

TEST_F(WglRendererTest, ConstructionSetsTheInitialState)
{
    SKIP_WITHOUT_RENDERER();
    EXPECT_GE(mRenderer->GetTextureUnitCount(), 2);
    // The unit count is the driver's GL_MAX_TEXTURE_UNITS capped at 16, so a driver reporting 32
    // gives 16.
    EXPECT_EQ(mRenderer->GetTextureUnitCount(), std::min(GetInteger(GL_MAX_TEXTURE_UNITS), 16));
    EXPECT_EQ(mRenderer->GetLightLimit(), 8);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(GetInteger(GL_LIGHT_MODEL_COLOR_CONTROL), GL_SEPARATE_SPECULAR_COLOR);
    for (int unit = 0; unit < mRenderer->GetTextureUnitCount(); ++unit)
    {
        // glIsEnabled(GL_TEXTURE_2D) asks about the active unit only, so each unit has to be
        // selected before its query.
        Wm3::glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(Wm3::glIsEnabled(GL_TEXTURE_2D)) << "unit " << unit;
    }
    // The default depth-buffer state: test on with LEQUAL, writes on.
    EXPECT_TRUE(Wm3::glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    // The system font: 95 lists based 32 below the first.
    ASSERT_EQ(mRenderer->GetFontCount(), 1);
    EXPECT_EQ(mRenderer->GetFont(0).mGlyphCount, 95);
    // With 95 glyphs and a base 32 below the first list, character code c calls list base + c.
    // Space (32) then maps to the first list and code 126 to the last.
    EXPECT_EQ(mRenderer->GetFont(0).mListBase, mRenderer->GetFont(0).mFirstList - 32);
    // The 95th list is first + 94, so this proves the whole range was built and not just its
    // start.
    EXPECT_TRUE(Wm3::glIsList(mRenderer->GetFont(0).mFirstList + 94));
}

TEST_F(WglRendererTest, CapabilitiesAndVersionOnTheSoftwareRenderer)
{
    SKIP_WITHOUT_RENDERER();
    // llvmpipe offers a compatibility context of 4.5: every group the level asks for.
    EXPECT_EQ(mRenderer->GetCapabilityLevel(), 3);
    EXPECT_TRUE(mRenderer->IsCombineSupported());
    // The renderer reports 2.0 here, not the context's own version.
    EXPECT_EQ(mRenderer->GetMajorVersion(), 2);
    EXPECT_EQ(mRenderer->GetMinorVersion(), 0);
    EXPECT_TRUE(mRenderer->IsExtensionSupported("GL_ARB_multitexture"));
    // A prefix of a real name must not match, and empty or null names must return false rather
    // than match or fault.
    EXPECT_FALSE(mRenderer->IsExtensionSupported("GL_ARB_multi"));
    EXPECT_FALSE(mRenderer->IsExtensionSupported(""));
    EXPECT_FALSE(mRenderer->IsExtensionSupported(nullptr));
}

TEST(GLCapabilitiesTest, TheLevelFollowsWhatTheDriverOffers)
{
    struct Case
    {
        const char* mWhat;
        bool mMultitexture;
        int mUnits;
        int mMaxSize;
        bool mVersion11, mVersion13, mVersion20;
        int mLevel;
        bool mDropsCombine;
    };
    const Case cases[] = {
        {"everything", true, 4, 2048, true, true, true, 3, false},
        {"three units, textures of 256", true, 3, 256, true, true, true, 3, false},
        {"no ARB multitexture entry points", false, 4, 2048, true, true, true, 0, false},
        {"one unit", true, 1, 2048, true, true, true, 0, false},
        {"no unit", true, 0, 2048, true, true, true, 0, false},
        {"two units", true, 2, 2048, true, true, true, 1, false},
        {"two units without GL 1.3", true, 2, 2048, true, false, true, 1, false},
        {"textures of 255", true, 4, 255, true, true, true, 0, false},
        {"no complete GL 1.1", true, 4, 2048, false, true, true, 0, false},
        {"no GL 1.3", true, 4, 2048, true, false, true, 1, true},
        {"no GL 2.0", true, 4, 2048, true, true, false, 2, false},
        {"neither GL 1.3 nor 2.0", true, 4, 2048, true, false, false, 1, true},
    };
    for (const Case& c : cases)
    {
        Wm3::GLCapabilities capabilities;
        capabilities.mMultitexture = c.mMultitexture;
        capabilities.mTextureUnits = c.mUnits;
        capabilities.mMaxTextureSize = c.mMaxSize;
        capabilities.mVersion11 = c.mVersion11;
        capabilities.mVersion13 = c.mVersion13;
        capabilities.mVersion20 = c.mVersion20;
        EXPECT_EQ(capabilities.GetLevel(), c.mLevel) << c.mWhat;
        EXPECT_EQ(capabilities.DropsCombine(), c.mDropsCombine) << c.mWhat;
    }
}

TEST_F(WglRendererTest, EveryExtensionTheDriverNamesIsSupported)
{
    SKIP_WITHOUT_RENDERER();
    // A name counts wherever it stands as a whole word, also after a longer name
    // that begins with it.
    std::istringstream names(mRenderer->GetExtensionsString());
    int count = 0;
    // The extension string is split on whitespace, and each name is counted as it is checked.
    for (std::string name; names >> name; ++count)
    {
        EXPECT_TRUE(mRenderer->IsExtensionSupported(name.c_str())) << name;
    }
    // Requiring more than 100 names keeps an empty or cut-short string from passing the loop
    // vacuously.
    EXPECT_GT(count, 100);
}

TEST_F(WglRendererTest, ClearsFillTheirRectangleAndKeepTheColourMask)
{
    SKIP_WITHOUT_RENDERER();
    // A cached colour-buffer state that forbids colour writes: the clears write
    // colour anyway and put the mask back.
    Wm3::SmartPointer<Wm3::GlobalState> states[Wm3::GlobalState::MAX_STATE];
    Wm3::SmartPointer<Wm3::ColorBufferState> noColor(new Wm3::ColorBufferState);
    noColor->mColorWrite = false;
    states[Wm3::GlobalState::COLORBUFFER] = noColor.Get();
    // Applying the no-colour state first means both clears start with colour writes masked off.
    mRenderer->SetGlobalStates(states);

    mRenderer->SetBackgroundColor(ColorRGB(1.0f, 0.0f, 0.0f));
    mRenderer->ClearBuffers();
    mRenderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 1.0f));
    // The rectangle is x, y, width, height: 8 pixels wide from x 4 and 6 high from y 2. That gives
    // the x 4 to 11, y 2 to 7 region checked below.
    mRenderer->ClearBackBufferRect(4, 2, 8, 6);

    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    Wm3::glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The red mask bit must be GL_FALSE again, which shows the cached colour-buffer state's mask
    // was put back after the clears.
    EXPECT_EQ(mask[0], GL_FALSE);
    // The scissor test must be left off after the rectangle clear.
    EXPECT_FALSE(Wm3::glIsEnabled(GL_SCISSOR_TEST));

    const std::vector<unsigned char> frame = ReadFrame();
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 8;
            // ReadFrame returns tightly packed RGB, 3 bytes a pixel and WIDTH pixels a row.
            const unsigned char* pixel = &frame[(y * WIDTH + x) * 3];
            // Outside the rectangle the pixel stays red from the full clear (255, 0, 0), and
            // inside it is blue (0, 0, 255).
            const unsigned char expected[3] = {static_cast<unsigned char>(inside ? 0 : 255), 0,
                static_cast<unsigned char>(inside ? 255 : 0)};
            // ASSERT stops at the first wrong pixel so a broken clear reports one failure, not
            // thousands.
            ASSERT_EQ(std::memcmp(pixel, expected, 3), 0) << "pixel " << x << ", " << y;
        }
    }
}

// Each clear must leave the renderer re-applying its cached depth and stencil states on the next
// SetGlobalStates, so their disabled test and zero write masks are back in GL afterwards.
TEST_F(WglRendererTest, AClearMakesTheNextDrawApplyItsDepthAndStencilStatesAgain)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::GlobalState> states[Wm3::GlobalState::MAX_STATE];
    Wm3::SmartPointer<Wm3::ZBufferState> noDepth(new Wm3::ZBufferState);
    noDepth->mEnabled = false;
    noDepth->mWritable = false;
    Wm3::SmartPointer<Wm3::StencilBufferState> noStencilWrites(new Wm3::StencilBufferState);
    noStencilWrites->mWriteEnabled = false;
    states[Wm3::GlobalState::ZBUFFER] = noDepth.Get();
    states[Wm3::GlobalState::STENCIL] = noStencilWrites.Get();
    const auto expectStates = [](const char* after) {
        EXPECT_FALSE(Wm3::glIsEnabled(GL_DEPTH_TEST)) << after;
        GLboolean depthMask = GL_TRUE;
        Wm3::glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(depthMask, GL_FALSE) << after;
        EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0) << after;
    };

    using Clear = void (Wm3::OpenGLRenderer::*)();
    // Member pointers let the three clears share one loop, with each name used in failure
    // messages.
    const std::pair<Clear, const char*> clears[] = {{&Wm3::OpenGLRenderer::ClearZBuffer, "ClearZBuffer"},
        {&Wm3::OpenGLRenderer::ClearStencilBuffer, "ClearStencilBuffer"},
        {&Wm3::OpenGLRenderer::ClearBuffers, "ClearBuffers"}};
    for (const auto& [clear, name] : clears)
    {
        // The states are applied before each clear so the check after it starts from a known
        // cached state.
        mRenderer->SetGlobalStates(states);
        expectStates("the states applied");
        (mRenderer.get()->*clear)();
        mRenderer->SetGlobalStates(states);
        expectStates(name);
    }
    mRenderer->ClearBuffersRect(0, 0, 4, 4);
    // A rectangle clear drops both cached entries to null, so the next SetGlobalStates must apply
    // them again.
    EXPECT_EQ(mRenderer->GetCachedState(Wm3::GlobalState::ZBUFFER), nullptr);
    EXPECT_EQ(mRenderer->GetCachedState(Wm3::GlobalState::STENCIL), nullptr);
    mRenderer->SetGlobalStates(states);
    mRenderer->ClearBackBuffer();
    // ClearBackBuffer clears colour only, so the cached depth state it never touched stays cached.
    EXPECT_EQ(mRenderer->GetCachedState(Wm3::GlobalState::ZBUFFER), noDepth.Get()) << "colour alone";
}

// ColorRGB has no alpha, and the renderer must supply 1 for the clear colour's fourth component.
TEST_F(WglRendererTest, BackgroundAlphaIsAlwaysOne)
{
    SKIP_WITHOUT_RENDERER();
    mRenderer->SetBackgroundColor(ColorRGB(0.25f, 0.5f, 0.75f));
    GLfloat clear[4] = {};
    Wm3::glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
}

TEST_F(WglRendererTest, DrawPixelsAndReadPixelsRoundTrip)
{
    SKIP_WITHOUT_RENDERER();
    // BGR rows from the top, each pixel different.
    std::vector<unsigned char> picture(WIDTH * HEIGHT * 3);
    for (int row = 0; row < HEIGHT; ++row)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            unsigned char* pixel = &picture[(row * WIDTH + x) * 3];
            pixel[0] = static_cast<unsigned char>(x * 4);
            pixel[1] = static_cast<unsigned char>(row * 8);
            pixel[2] = static_cast<unsigned char>(255 - x - row);
        }
    }
    // Depth test is switched on first so the test can check that DrawPixels restores it after
    // drawing.
    Wm3::glEnable(GL_DEPTH_TEST);
    mRenderer->DrawPixels(picture.data());
    EXPECT_TRUE(Wm3::glIsEnabled(GL_DEPTH_TEST));
    // DrawPixels must leave both matrix stacks at depth 0, with no push left unpopped.
    EXPECT_EQ(mRenderer->GetModelViewDepth(), 0);
    EXPECT_EQ(mRenderer->GetProjectionDepth(), 0);

    const std::vector<unsigned char> frame = ReadFrame();
    for (int y = 0; y < HEIGHT; ++y)
    {
        // ReadFrame's rows run from the bottom while the picture's run from the top, so frame row
        // y holds picture row HEIGHT - 1 - y.
        const int row = HEIGHT - 1 - y;
        for (int x = 0; x < WIDTH; ++x)
        {
            const unsigned char* bgr = &picture[(row * WIDTH + x) * 3];
            const unsigned char* rgb = &frame[(y * WIDTH + x) * 3];
            ASSERT_EQ(rgb[0], bgr[2]) << x << ", " << y;
            ASSERT_EQ(rgb[1], bgr[1]) << x << ", " << y;
            ASSERT_EQ(rgb[2], bgr[0]) << x << ", " << y;
        }
    }
    // A null picture must return without drawing or faulting.
    mRenderer->DrawPixels(nullptr);
}

TEST_F(WglRendererTest, PixelTransfersPackTheirRowsAndKeepTheAlignments)
{
    SKIP_WITHOUT_RENDERER();
    // Building the system font during construction must leave the default unpack alignment of 4.
    EXPECT_EQ(GetInteger(GL_UNPACK_ALIGNMENT), 4) << "building the system font";
    mRenderer->SetBackgroundColor(ColorRGB(1.0f, 0.0f, 0.0f));
    mRenderer->ClearBuffers();

    // Three pixels a row of three bytes each: 18 bytes, then the guard.
    Wm3::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<unsigned char> buffer(18 + 8, 0xAB);
    mRenderer->ReadPixels(buffer.data(), 0, 0, 3, 2);
    // Red comes first in each pixel: the frame was cleared red, so byte 0 is 255 and byte 1 is 0.
    for (int i = 0; i < 18; i += 3)
    {
        EXPECT_EQ(buffer[i], 255) << i;
        EXPECT_EQ(buffer[i + 1], 0) << i;
    }
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 18, buffer.end()), std::vector<unsigned char>(8, 0xAB));
    // The caller's pack alignment must come back unchanged after the read.
    EXPECT_EQ(GetInteger(GL_PACK_ALIGNMENT), 4);

    // An unpack alignment of 8 set by the caller must survive both DrawPixels and building a new
    // font's lists.
    Wm3::glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    const std::vector<unsigned char> frame(WIDTH * HEIGHT * 3, 0x40);
    mRenderer->DrawPixels(frame.data());
    EXPECT_EQ(GetInteger(GL_UNPACK_ALIGNMENT), 8);
    mRenderer->LoadFont("Arial", 12, false, false);
    EXPECT_EQ(GetInteger(GL_UNPACK_ALIGNMENT), 8);
}

TEST_F(WglRendererTest, TheCamerasMatricesReachGL)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::PerspectiveCamera> camera(new Wm3::PerspectiveCamera);
    // The arguments are left, right, bottom, top, near and far, matching the l, r, b, t, n, f used
    // for the expected projection.
    camera->SetFrustum(-0.5f, 0.75f, -0.25f, 0.5f, 1.0f, 100.0f);
    // The expected numbers match a 64 by 32 frame with fractions given as left, right, top,
    // bottom. That gives x 0.25 * 64 = 16, width (0.75 - 0.25) * 64 = 32, y 0.5 * 32 = 16 and
    // height (1 - 0.5) * 32 = 16.
    camera->SetViewport(0.25f, 0.75f, 1.0f, 0.5f);
    camera->SetLocation(Wm3::Vector3f(1.0f, 2.0f, 3.0f), false);
    camera->SetAxes(Wm3::Vector3f(0.0f, 0.0f, -1.0f), Wm3::Vector3f(0.0f, 1.0f, 0.0f),
        Wm3::Vector3f(1.0f, 0.0f, 0.0f), false);
    // UpdateGeometricState makes the location and axes current before BeginScene reads the view
    // matrix.
    camera->UpdateGeometricState(0.0, true);

    ASSERT_TRUE(mRenderer->BeginScene(camera.Get()));
    // Each BeginScene raises the scene count by one, and EndScene brings it back to 0.
    EXPECT_EQ(mRenderer->GetSceneCount(), 1);
    GLint viewport[4] = {};
    Wm3::glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 16);
    EXPECT_EQ(viewport[1], 16);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);

    // Model-view: the engine's view matrix with z negated, column-major.
    const Wm3::Matrix4f view = camera->GetViewMatrix();
    const std::array<float, 16> modelView = GetMatrix(GL_MODELVIEW_MATRIX);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            const float expected = row == 2 ? -view(row, column) : view(row, column);
            // GL stores the matrix column-major, so entry (row, column) sits at index 4 * column +
            // row.
            EXPECT_NEAR(modelView[4 * column + row], expected, 1e-5f) << row << ", " << column;
        }
    }
    // Projection: glFrustum's matrix of the camera's frustum.
    const float l = -0.5f, r = 0.75f, b = -0.25f, t = 0.5f, n = 1.0f, f = 100.0f;
    const std::array<float, 16> projection = GetMatrix(GL_PROJECTION_MATRIX);
    // The values are listed column by column. Worked: 2n / (r - l) = 2 / 1.25 = 1.6, (r + l) / (r
    // - l) = 0.25 / 1.25 = 0.2, -(f + n) / (f - n) = -101 / 99 and -2fn / (f - n) = -200 / 99.
    const std::array<float, 16> expected = {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l),
        (t + b) / (t - b), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(projection[i], expected[i], 1e-4f) << i;
    }
    mRenderer->EndScene();
    EXPECT_EQ(mRenderer->GetSceneCount(), 0);
}

// A camera's record holds its viewport as it was saved: a value that is not a
// number, or one past what an int holds once scaled, still gives GL a viewport.
TEST_F(WglRendererTest, ALoadedViewportOutsideAnIntsRangeReachesGLTruncated)
{
    SKIP_WITHOUT_RENDERER();
    // GL clamps viewport width and height to these maxima, which is why the 1e30 case expects
    // largest[0].
    GLint largest[2] = {};
    Wm3::glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    // Four distinct values whose 16 bytes can be found again in the saved record.
    const float marker[4] = {0.125f, 0.875f, 0.75f, 0.375f};
    struct Case
    {
        const char* what;
        float viewport[4];
        std::array<GLint, 4> expected;
    };
    const Case cases[] = {
        {"left not a number", {std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f, 0.0f}, {0, 0, 0, HEIGHT}},
        {"right past an int", {0.0f, 1e30f, 1.0f, 0.0f}, {0, 0, largest[0], HEIGHT}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wm3::SmartPointer<Wm3::PerspectiveCamera> camera(new Wm3::PerspectiveCamera);
        camera->SetViewport(marker[0], marker[1], marker[2], marker[3]);
        // The camera is saved, its viewport bytes overwritten, and then loaded, so the bad values
        // enter through loading and not through SetViewport.
        SceneTest::Bytes bytes = SceneTest::Save(camera);
        const auto found = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(marker),
            reinterpret_cast<const char*>(marker) + sizeof(marker));
        ASSERT_NE(found, bytes.end());
        // The four floats replace the marker in place, keeping the record's size and layout.
        std::memcpy(&*found, c.viewport, sizeof(c.viewport));
        const Wm3::SmartPointer<Wm3::PerspectiveCamera> loaded = SceneTest::LoadAs<Wm3::PerspectiveCamera>(bytes);
        ASSERT_NE(loaded.Get(), nullptr);

        ASSERT_TRUE(mRenderer->BeginScene(loaded.Get()));
        std::array<GLint, 4> viewport{};
        Wm3::glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, c.expected);
        mRenderer->EndScene();
    }
}

TEST_F(WglRendererTest, AParallelCameraProjectsWithABox)
{
    SKIP_WITHOUT_RENDERER();
    Wm3::SmartPointer<Wm3::ParallelCamera> camera(new Wm3::ParallelCamera);
    // With l -2, r 2, b -1, t 1, n 1 and f 3, the ortho matrix has [0] 2/4 = 0.5, [5] 2/2 = 1,
    // [10] -2/2 = -1, [14] -(3 + 1)/2 = -2 and [15] 1.
    camera->SetFrustum(-2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 3.0f);
    camera->UpdateGeometricState(0.0, true);
    ASSERT_TRUE(mRenderer->BeginScene(camera.Get()));
    const std::array<float, 16> projection = GetMatrix(GL_PROJECTION_MATRIX);
    EXPECT_FLOAT_EQ(projection[0], 0.5f);
    EXPECT_FLOAT_EQ(projection[5], 1.0f);
    EXPECT_FLOAT_EQ(projection[10], -1.0f);
    EXPECT_FLOAT_EQ(projection[14], -2.0f);
    EXPECT_FLOAT_EQ(projection[15], 1.0f);
    mRenderer->EndScene();
}

TEST_F(WglRendererTest, PacksColoursWithRedInTheLowByte)
{
    SKIP_WITHOUT_RENDERER();
    // Channels are scaled by 255 and truncated: 0.5 gives 127 (0x7F) and 0.25 gives 63 (0x3F).
    // Alpha lands in the high byte and red in the low byte.
    EXPECT_EQ(mRenderer->PackColorRGBA(1.0f, 0.5f, 0.0f, 0.25f), 0x3F007FFFu);
    EXPECT_EQ(mRenderer->PackColorRGB(0.0f, 0.0f, 1.0f), 0xFFFF0000u);
    // Channels above 1 keep their low 8 bits.
    EXPECT_EQ(mRenderer->PackColorRGBA(2.0f, 0.0f, 0.0f, 0.0f), 0x000000FEu);
    // Colours from a file may be anything: the integer part of a channel past
    // 2^31 ends in eight zero bits, and a channel that is not a number packs as 0.
    EXPECT_EQ(mRenderer->PackColorRGBA(1.0e30f, -1.0e30f, std::numeric_limits<float>::quiet_NaN(), 1.0f),
        0xFF000000u);
    // An infinite red packs to 0 like the huge values do, leaving green's 0xFF in bits 8 to 15.
    EXPECT_EQ(mRenderer->PackColorRGBA(std::numeric_limits<float>::infinity(), 1.0f, 0.0f, 0.0f), 0x0000FF00u);
}

TEST_F(WglRendererTest, FontsAreLoadedSelectedAndUnloaded)
{
    SKIP_WITHOUT_RENDERER();
    const int first = mRenderer->LoadFont("Arial", 12, true, false);
    const int second = mRenderer->LoadFont("Courier", 10, false, true);
    // Loaded fonts are numbered from 1 because index 0 is the system font.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(mRenderer->SelectFont(-1));
    // Valid indices are 0 to 2 with three fonts, so both -1 and 3 are rejected.
    EXPECT_FALSE(mRenderer->SelectFont(3));
    ASSERT_TRUE(mRenderer->SelectFont(second));

    // Unloading the system font is ignored; the count stays at 3.
    mRenderer->UnloadFont(0);
    EXPECT_EQ(mRenderer->GetFontCount(), 3);
    // Removing an earlier font keeps the current one current.
    const std::uint32_t firstLists = mRenderer->GetFont(first).mFirstList;
    const std::uint32_t secondLists = mRenderer->GetFont(second).mFirstList;
    // Unloading deletes the font's display lists, and every later font moves down one index.
    mRenderer->UnloadFont(first);
    EXPECT_FALSE(Wm3::glIsList(firstLists));
    ASSERT_EQ(mRenderer->GetFontCount(), 2);
    EXPECT_EQ(mRenderer->GetFont(mRenderer->GetCurrentFont()).mFirstList, secondLists);
    // Unloading the current font makes the system font current.
    mRenderer->UnloadFont(mRenderer->GetCurrentFont());
    EXPECT_EQ(mRenderer->GetCurrentFont(), 0);
    EXPECT_EQ(mRenderer->GetFontCount(), 1);
}

TEST_F(WglRendererTest, TextStandsOnTheRowItsPositionNames)
{
    SKIP_WITHOUT_RENDERER();
    mRenderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 0.0f));
    mRenderer->ClearBuffers();
    // A list base set by the caller must be restored once DrawText has used its own.
    Wm3::glListBase(7);
    // (0, 0) is the centre of the frame's top-left pixel; the two glyphs advance
    // the raster position.
    mRenderer->DrawText(0, 0, Wm3::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), "HI");
    GLfloat raster[4] = {};
    Wm3::glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    // The raster position starts at the pixel centre x 0.5, and the two glyphs advance it 12
    // pixels in all, ending at 12.5.
    EXPECT_FLOAT_EQ(raster[0], 12.5f);
    // The top row's centre lies at HEIGHT - 0.5 because GL counts rows from the bottom.
    EXPECT_FLOAT_EQ(raster[1], HEIGHT - 0.5f);
    EXPECT_EQ(GetInteger(GL_LIST_BASE), 7);
    EXPECT_TRUE(Wm3::glIsEnabled(GL_DEPTH_TEST));

    mRenderer->ClearBuffers();
    mRenderer->DrawText(0, 10, Wm3::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), "HI");
    const std::vector<unsigned char> frame = ReadFrame();
    int lowestLit = HEIGHT;
    int highestLit = -1;
    int rightmostLit = -1;
    // Scans the red channel for the bounding box of lit pixels. Rows run from the bottom, as
    // ReadFrame returns them.
    for (int y = 0; y < HEIGHT; ++y)
    {
        for (int x = 0; x < WIDTH; ++x)
        {
            if (frame[(y * WIDTH + x) * 3] != 0)
            {
                lowestLit = std::min(lowestLit, y);
                highestLit = std::max(highestLit, y);
                rightmostLit = std::max(rightmostLit, x);
            }
        }
    }
    // Seven rows of glyph above the row 10 rows below the top.
    const int baseline = HEIGHT - 1 - 10;
    EXPECT_EQ(lowestLit, baseline);
    EXPECT_EQ(highestLit, baseline + 6);
    // Lit pixels past x 6 show the second glyph was drawn, and none reach x 12, the end of the
    // 12-pixel advance.
    EXPECT_GE(rightmostLit, 6);
    EXPECT_LT(rightmostLit, 12);
    // 'H' has its whole left column lit.
    for (int y = baseline; y <= baseline + 6; ++y)
    {
        // Row y starts at byte y * WIDTH * 3, so this reads the red byte of column 0.
        EXPECT_EQ(frame[(y * WIDTH) * 3], 255) << "row " << y;
    }
}

TEST_F(WglRendererTest, TogglingFullscreenTwiceRestoresTheClientSize)
{
    SKIP_WITHOUT_RENDERER();
    mRenderer->ToggleFullscreen();
    EXPECT_TRUE(mRenderer->IsFullscreen());
    // Only the second toggle's return value is checked; it must report success.
    EXPECT_TRUE(mRenderer->ToggleFullscreen());
    EXPECT_FALSE(mRenderer->IsFullscreen());
    int width = 0;
    int height = 0;
    // Both the window's client area and the renderer's own size must come back to WIDTH by HEIGHT.
    ASSERT_TRUE(Platform::GetClientSize(mWindow, width, height));
    EXPECT_EQ(width, WIDTH);
    EXPECT_EQ(height, HEIGHT);
    EXPECT_EQ(mRenderer->GetWidth(), WIDTH);
    EXPECT_EQ(mRenderer->GetHeight(), HEIGHT);
}

TEST_F(WglRendererTest, ARendererDeletesOnlyItsOwnContextsObjects)
{
    SKIP_WITHOUT_RENDERER();
    // Binding and then updating the manager creates the GL texture, and GetResource copies its GL
    // name into name.
    const auto upload = [](WglRenderer& renderer, Wm3::Texture* texture) {
        texture->Bind(&renderer);
        renderer.GetTextureManagerImpl()->Update(false);
        GLuint name = 0;
        renderer.GetTextureManagerImpl()->GetResource(texture, sizeof(name), &name);
        return name;
    };
    Wm3::SmartPointer<Wm3::Texture> firstTexture(new Wm3::Texture);
    const GLuint firstName = upload(*mRenderer, firstTexture);

    // A second renderer, whose context is current from now on, names its first
    // texture and its font's lists as the first one does.
    const Platform::WindowHandle window =
        Platform::CreateWindow("RendererFixture", "second", Platform::WindowStyle::Framed, WIDTH, HEIGHT);
    auto second = std::make_unique<WglRenderer>(window, FrameBufferSettings(), WIDTH, HEIGHT,
        new Wm3::TextureManagerImpl(0, true), 0);
    ASSERT_TRUE(second->IsInitialized());
    Platform::GLDevice device = 0;
    Platform::GLContext secondContext = 0;
    ASSERT_TRUE(Platform::GetCurrentGLContext(device, secondContext));
    EXPECT_EQ(device, second->GetDevice());
    Wm3::SmartPointer<Wm3::Texture> secondTexture(new Wm3::Texture);
    const GLuint secondName = upload(*second, secondTexture);
    // Both contexts hand out the same texture name and list numbers, so deleting by name in the
    // wrong context would destroy the second renderer's objects.
    ASSERT_EQ(firstName, secondName);
    ASSERT_EQ(mRenderer->GetFont(0).mFirstList, second->GetFont(0).mFirstList);

    // Destroying the first renderer must delete only in its own context and then leave the second
    // context current.
    mRenderer.reset();
    Platform::GLContext current = 0;
    EXPECT_TRUE(Platform::GetCurrentGLContext(device, current));
    EXPECT_EQ(current, secondContext) << "the second's context is current again";
    EXPECT_TRUE(Wm3::glIsTexture(secondName));
    EXPECT_TRUE(Wm3::glIsList(second->GetFont(0).mFirstList));
    // The second renderer is destroyed before its window.
    second.reset();
    Platform::DestroyWindow(window);
}
