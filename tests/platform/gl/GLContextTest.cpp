/*
 * Tests the GL layer on software GL in a hidden window. A pixel format is chosen by scoring
 * buffers, set once on a window's device, and needed before a context can be made. A made context
 * draws into a surface that follows the client size at each swap. Devices are counted per window
 * and freed at the last release. Pbuffers have their own devices, contexts on them share objects
 * only when asked at creation, and the fault switch can make a "largest" pbuffer smaller. A last
 * test checks extension-list lookups by whole word.
 */
#include "platform/GLContext.h"

#include "platform/Display.h"
#include "platform/GLFaults.h"
#include "platform/Window.h"
#include "platform/WindowRecords.h"
#include "support/SoftwareGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>

using Platform::GLContext;
using Platform::GLDevice;
using Platform::PixelFormatDescriptor;

namespace
{

// The few GL 1.1 functions the tests call, taken by name as the renderer takes
// every entry point.
struct GL
{
    // Each pointer stays null if GetGLProcAddress does not find its name, so these are called only
    // in tests that made a context current first.
    GL()
    {
        Load(ClearColor, "glClearColor");
        Load(Clear, "glClear");
        Load(ReadPixels, "glReadPixels");
        Load(GetString, "glGetString");
        Load(GetIntegerv, "glGetIntegerv");
        Load(Enable, "glEnable");
        Load(Disable, "glDisable");
        Load(Scissor, "glScissor");
    }

    template <class Function>
    static void Load(Function& function, const char* name)
    {
        // The untyped address is cast to the exact signature the field declares.
        function = reinterpret_cast<Function>(Platform::GetGLProcAddress(name));
    }

    // The RGB of one pixel, read with a sentinel so that a pixel outside the
    // surface reads as 0x010203.
    std::uint32_t Pixel(int x, int y) const
    {
        // Red 1, green 2 and blue 3 pack to 0x010203; the alpha of 4 is read but never packed.
        std::array<GLubyte, 4> rgba{1, 2, 3, 4};
        ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Packs red, green and blue into 0xRRGGBB. A clear colour of (1.0, 0.2, 0.0) reads back as
        // 255, 51, 0, which gives 0xFF3300.
        return std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
    }

    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    const GLubyte* (*GetString)(GLenum) = nullptr;
    void (*GetIntegerv)(GLenum, GLint*) = nullptr;
    void (*Enable)(GLenum) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    void (*Scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
};

// A hidden headless window of 64 x 32 and its device.
class GLContextTest : public ::testing::Test
{
protected:
    // The display is closed first so that the window is made on a display opened afresh after the
    // switch to software GL.
    GLContextTest()
    {
        TestSupport::UseSoftwareGL();
        Platform::CloseDisplay();
        Platform::RegisterWindowClass("GLContextTest", &Platform::DefaultWindowProcedure);
        mWindow = Platform::CreateWindow("GLContextTest", "gl", Platform::WindowStyle::Framed, 64, 32);
        mDevice = Platform::GetGLDevice(mWindow);
    }

    // Nothing is current before the context is deleted, and the context goes before the device it
    // was made on, which goes before its window.
    ~GLContextTest() override
    {
        Platform::MakeGLContextCurrent(0, 0);
        if (mContext)
        {
            Platform::DeleteGLContext(mContext);
        }
        Platform::ReleaseGLDevice(mDevice);
        Platform::DestroyWindow(mWindow);
    }

    // The default format set on the device and a context current on it; false,
    // with the test skipped, where GL cannot be had.
    bool MakeCurrent()
    {
        // A format of 0 means no format matched, and the test then skips.
        const int format = Platform::ChoosePixelFormat(mDevice, TestSupport::RendererPixelFormat());
        if (format == 0)
        {
            return false;
        }
        EXPECT_TRUE(Platform::SetPixelFormat(mDevice, format));
        mContext = Platform::CreateGLContext(mDevice);
        EXPECT_NE(mContext, 0u);
        EXPECT_TRUE(Platform::MakeGLContextCurrent(mDevice, mContext));
        // The result rests on the context alone, so a failed make-current is reported only through
        // the EXPECT above.
        return mContext != 0;
    }

    Platform::WindowHandle mWindow = 0;
    GLDevice mDevice = 0;
    GLContext mContext = 0;
};

// GTEST_SKIP returns from the test body, so nothing after the macro runs when GL is missing.
#define SKIP_WITHOUT_GL(ready) \
    if (!(ready)) \
    GTEST_SKIP() << "no OpenGL here: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) offers no pixel format"

}

TEST_F(GLContextTest, AHeadlessContextDrawsIntoASurfaceOfTheClientSize)
{
    SKIP_WITHOUT_GL(MakeCurrent());
    const GL gl;
    const std::string version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    // A compatibility profile keeps the GL 1.1 entry points these tests call working.
    EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    // The viewport starts at the client size, 64 by 32.
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);

    // A whole clear, then a clear through a scissor box, read back pixel by pixel.
    gl.ClearColor(1.0f, 0.2f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
    // The box covers x from 10 to 13 and y from 5 to 7. So (13, 7) reads blue, while (14, 7) and
    // (13, 8), one past each edge, keep the first clear's colour.
    gl.Scissor(10, 5, 4, 3);
    gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);
    EXPECT_TRUE(Platform::SwapGLBuffers(mDevice));
    EXPECT_EQ(gl.Pixel(0, 0), 0xFF3300u);
    EXPECT_EQ(gl.Pixel(63, 31), 0xFF3300u);
    EXPECT_EQ(gl.Pixel(10, 5), 0x0000FFu);
    EXPECT_EQ(gl.Pixel(13, 7), 0x0000FFu);
    EXPECT_EQ(gl.Pixel(14, 7), 0xFF3300u);
    EXPECT_EQ(gl.Pixel(13, 8), 0xFF3300u);
    // x = 64 is one past the last column, so the sentinel survives.
    EXPECT_EQ(gl.Pixel(64, 0), 0x010203u) << "outside the surface";
}

TEST_F(GLContextTest, TheOffscreenSurfaceFollowsTheClientSizeAtTheNextSwap)
{
    SKIP_WITHOUT_GL(MakeCurrent());
    const GL gl;
    // The client size becomes 128 by 96, but the surface follows it only at the next swap, so the
    // swap must come before drawing.
    Platform::Internal::SetWindowGeometry(mWindow, 0, 0, 128, 96);
    EXPECT_TRUE(Platform::SwapGLBuffers(mDevice));
    gl.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // (127, 95) is the new far corner; (128, 0) lies just outside it.
    EXPECT_EQ(gl.Pixel(127, 95), 0x00FF00u);
    EXPECT_EQ(gl.Pixel(128, 0), 0x010203u) << "outside the surface";
}

TEST_F(GLContextTest, ChoosingPrefersTheBuffersAskedForThenTheClosestSizes)
{
    SKIP_WITHOUT_GL(Platform::ChoosePixelFormat(mDevice, TestSupport::RendererPixelFormat()) != 0);
    struct Case
    {
        int mColor, mDepth, mStencil;
        int mChosenColor, mChosenDepth, mChosenStencil;
    };
    // What llvmpipe offers: 16, 24 and 32 colour bits, each with depth 0, 16,
    // 24, 24 + 8 stencil and 32.
    const Case cases[] = {
        {32, 32, 8, 32, 24, 8},  // a stencil buffer outweighs 8 depth bits
        {32, 32, 0, 32, 32, 0},
        {32, 24, 0, 32, 24, 0},
        {32, 16, 8, 32, 24, 8},
        {32, 0, 0, 32, 0, 0},
        {16, 16, 0, 16, 16, 0},
        {24, 24, 8, 24, 24, 8},
    };
    // In the first case no format has 32 depth bits together with 8 stencil bits, so the stencil
    // is kept and the 24-bit depth of 24 + 8 wins over a bare 32. Asking for 16 depth with 8
    // stencil likewise lands on 24 + 8.
    for (const Case& c : cases)
    {
        PixelFormatDescriptor wanted = TestSupport::RendererPixelFormat();
        wanted.mColorBits = c.mColor;
        wanted.mDepthBits = c.mDepth;
        wanted.mStencilBits = c.mStencil;
        const int format = Platform::ChoosePixelFormat(mDevice, wanted);
        PixelFormatDescriptor chosen;
        // DescribePixelFormat answers the count of formats, so a positive result means the format
        // was found.
        ASSERT_GT(Platform::DescribePixelFormat(mDevice, format, chosen), 0);
        EXPECT_EQ(chosen.mColorBits, c.mChosenColor) << c.mColor << "/" << c.mDepth << "/" << c.mStencil;
        EXPECT_EQ(chosen.mDepthBits, c.mChosenDepth) << c.mColor << "/" << c.mDepth << "/" << c.mStencil;
        EXPECT_EQ(chosen.mStencilBits, c.mChosenStencil) << c.mColor << "/" << c.mDepth << "/" << c.mStencil;
        // The chosen formats carry exactly these three flags and no generic flag.
        EXPECT_EQ(chosen.mFlags,
            Platform::PFD_DRAW_TO_WINDOW | Platform::PFD_SUPPORT_OPENGL | Platform::PFD_DOUBLEBUFFER)
            << "llvmpipe's formats are not generic";
        EXPECT_EQ(chosen.mPixelType, Platform::PFD_TYPE_RGBA);
    }
}

TEST_F(GLContextTest, AFormatIsSetOnceAndAContextNeedsIt)
{
    const int format = Platform::ChoosePixelFormat(mDevice, TestSupport::RendererPixelFormat());
    SKIP_WITHOUT_GL(format != 0);
    PixelFormatDescriptor descriptor;
    const int count = Platform::DescribePixelFormat(mDevice, format, descriptor);
    // Some valid format index other than the chosen one.
    const int other = format == 1 ? 2 : 1;
    EXPECT_EQ(Platform::DescribePixelFormat(mDevice, 0, descriptor), 0);
    // Format indices run from 1 to count; 0 and count + 1 are refused.
    EXPECT_EQ(Platform::DescribePixelFormat(mDevice, count + 1, descriptor), 0);

    EXPECT_EQ(Platform::CreateGLContext(mDevice), 0u) << "no format yet";
    // Before a format is set there is no context, and a swap fails.
    EXPECT_FALSE(Platform::SwapGLBuffers(mDevice));
    EXPECT_FALSE(Platform::SetPixelFormat(mDevice, count + 1));
    EXPECT_TRUE(Platform::SetPixelFormat(mDevice, format));
    EXPECT_TRUE(Platform::SetPixelFormat(mDevice, format));
    // The same format can be set again, but once a format is set a different one is refused.
    EXPECT_FALSE(Platform::SetPixelFormat(mDevice, other));

    mContext = Platform::CreateGLContext(mDevice);
    ASSERT_NE(mContext, 0u);
    EXPECT_FALSE(Platform::MakeGLContextCurrent(mDevice, mContext + 1000));
    // Handles this layer did not hand out are refused.
    EXPECT_FALSE(Platform::MakeGLContextCurrent(mDevice + 1000, mContext));
    EXPECT_TRUE(Platform::MakeGLContextCurrent(mDevice, mContext));
    // Setting a swap interval needs a current context; it fails once that context is deleted.
    EXPECT_TRUE(Platform::SetSwapInterval(0));
}

TEST_F(GLContextTest, AWindowHasOneDeviceUntilItsLastRelease)
{
    EXPECT_EQ(Platform::GetGLDevice(0), 0u);
    // Each GetGLDevice adds a reference. The constructor took the first and this takes a second,
    // so the count is 2.
    EXPECT_EQ(Platform::GetGLDevice(mWindow), mDevice);
    Platform::ReleaseGLDevice(mDevice);
    EXPECT_EQ(Platform::GetGLDevice(mWindow), mDevice);
    Platform::ReleaseGLDevice(mDevice);
    // 2, less one, plus one, is 2; the two releases here bring it to 0 and free the device, so the
    // next get makes a new one.
    Platform::ReleaseGLDevice(mDevice);
    const GLDevice next = Platform::GetGLDevice(mWindow);
    EXPECT_NE(next, mDevice) << "the last release freed the device";
    // The destructor then releases the new device.
    mDevice = next;
}

TEST_F(GLContextTest, DeletingTheCurrentContextReleasesIt)
{
    SKIP_WITHOUT_GL(MakeCurrent());
    const GL gl;
    EXPECT_TRUE(Platform::DeleteGLContext(mContext));
    // A deleted context cannot be deleted again.
    EXPECT_FALSE(Platform::DeleteGLContext(mContext));
    mContext = 0;
    // With no context current, glGetString answers null.
    EXPECT_EQ(gl.GetString(GL_VERSION), nullptr) << "no context is current";
    EXPECT_FALSE(Platform::SetSwapInterval(0));
}

TEST_F(GLContextTest, APbufferDrawsThroughItsDevicesAndSharesWhenAskedAtCreation)
{
    SKIP_WITHOUT_GL(MakeCurrent());
    const GL gl;
    // The object counts taken here are compared at the end to prove every object made below was
    // freed.
    const Platform::GLObjectCounts before = Platform::CountGLObjects();
    Platform::PbufferFormatRequest wanted;
    wanted.mRedBits = wanted.mGreenBits = wanted.mBlueBits = wanted.mAlphaBits = 8;
    wanted.mDepthBits = 32;
    const int format = Platform::ChoosePbufferFormat(mDevice, wanted);
    ASSERT_NE(format, 0);
    // A 16 by 8 pbuffer; false means it is not asked to be the largest possible.
    const Platform::GLPbuffer pbuffer = Platform::CreatePbuffer(mDevice, format, 16, 8, false);
    ASSERT_NE(pbuffer, 0u);
    int width = 0;
    int height = 0;
    EXPECT_TRUE(Platform::GetPbufferSize(pbuffer, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(16, 8));
    // Contexts for the pbuffer are made on the pbuffer's own device.
    const GLDevice device = Platform::GetPbufferDevice(pbuffer);
    const GLContext shared = Platform::CreateGLContext(device, mContext);
    const GLContext alone = Platform::CreateGLContext(device);
    ASSERT_NE(shared, 0u);
    // ShareGLObjects answers true only for a pair whose sharing was asked at creation; "alone"
    // shares with neither.
    EXPECT_TRUE(Platform::ShareGLObjects(mContext, shared));
    EXPECT_FALSE(Platform::ShareGLObjects(mContext, alone));
    EXPECT_FALSE(Platform::ShareGLObjects(shared, alone));

    ASSERT_TRUE(Platform::MakeGLContextCurrent(device, shared));
    gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl.Pixel(15, 7), 0x0000FFu);
    // (15, 7) is the pbuffer's last pixel, and x = 16 is past it.
    EXPECT_EQ(gl.Pixel(16, 0), 0x010203u) << "outside the pbuffer";
    // Current again with the context that drew into it last.
    ASSERT_TRUE(Platform::MakeGLContextCurrent(mDevice, mContext));
    ASSERT_TRUE(Platform::MakePbufferCurrent(pbuffer));
    GLDevice currentDevice = 0;
    GLContext currentContext = 0;
    EXPECT_TRUE(Platform::GetCurrentGLContext(currentDevice, currentContext));
    // MakePbufferCurrent brings back the context that drew into the pbuffer last, "shared", and
    // the blue it cleared is still there.
    EXPECT_EQ(std::pair(currentDevice, currentContext), std::pair(device, shared));
    EXPECT_EQ(gl.Pixel(0, 0), 0x0000FFu);

    EXPECT_TRUE(Platform::DeleteGLContext(shared));
    EXPECT_TRUE(Platform::DeleteGLContext(alone));
    // With the pbuffer's contexts deleted, it cannot be made current.
    EXPECT_FALSE(Platform::MakePbufferCurrent(pbuffer)) << "its context is gone";
    EXPECT_FALSE(Platform::ReleasePbufferDevice(pbuffer, mDevice)) << "not one of the pbuffer's";
    // Only the pbuffer's own device can be released through it.
    EXPECT_TRUE(Platform::ReleasePbufferDevice(pbuffer, device));
    EXPECT_TRUE(Platform::DestroyPbuffer(pbuffer));
    EXPECT_FALSE(Platform::GetPbufferSize(pbuffer, width, height));
    EXPECT_EQ(Platform::CountGLObjects(), before);
}

TEST_F(GLContextTest, ALargestPbufferMayComeOutSmallerThanAsked)
{
    SKIP_WITHOUT_GL(MakeCurrent());
    Platform::PbufferFormatRequest wanted;
    wanted.mRedBits = 16;
    EXPECT_EQ(Platform::ChoosePbufferFormat(mDevice, wanted), 0) << "no format has 16 bits a channel";
    wanted.mRedBits = 8;
    const int format = Platform::ChoosePbufferFormat(mDevice, wanted);
    ASSERT_NE(format, 0);
    struct Case
    {
        int mSide;
        bool mLargest;
        int mShortfall;
        int mMadeWidth;
    };
    // "Largest" makes a size beyond the display's as large as it can; the
    // shortfall switch makes any "largest" pbuffer smaller.
    for (const Case& c : {Case{1 << 20, true, 0, -1}, Case{16, true, 3, 13}, Case{16, false, 3, 16}})
    {
        Platform::GLFaults::SetPbufferShortfall(c.mShortfall);
        const Platform::GLPbuffer pbuffer = Platform::CreatePbuffer(mDevice, format, c.mSide, c.mSide, c.mLargest);
        // The fault is reset at once, so it touches only this creation and never later tests.
        Platform::GLFaults::Reset();
        int width = 0;
        int height = 0;
        Platform::GetPbufferSize(pbuffer, width, height);
        if (c.mMadeWidth >= 0)
        {
            EXPECT_EQ(width, c.mMadeWidth) << c.mSide << " " << c.mLargest << " " << c.mShortfall;
        }
        else
        {
            EXPECT_GT(width, 0);
            EXPECT_LT(width, c.mSide);
        }
        // The pbuffer stays square in every case, whether shrunk or not.
        EXPECT_EQ(height, width);
        Platform::DestroyPbuffer(pbuffer);
    }
}

TEST(GLExtensionListTest, AnExtensionIsNamedOnlyAsAWholeWord)
{
    struct Case
    {
        const char* mList;
        const char* mName;
        bool mListed;
    };
    // A name matches only as a whole space-separated word. "GL_EXT_texture" inside
    // "GL_EXT_texture3D" does not count, and neither does a name with a character before it. A
    // trailing space is accepted, while an empty or null list lists nothing.
    const Case cases[] = {
        {"GL_EXT_texture3D", "GL_EXT_texture3D", true},
        {"GL_EXT_texture GL_EXT_texture3D GL_EXT_bgra", "GL_EXT_texture3D", true},
        {"GL_EXT_texture3D GL_EXT_texture", "GL_EXT_texture", true},
        {"GL_EXT_texture3D", "GL_EXT_texture", false},
        {"GL_EXT_texture3D GL_ARB_texture_env_add", "GL_EXT_texture", false},
        {"XGL_EXT_bgra", "GL_EXT_bgra", false},
        {"GL_EXT_bgra ", "GL_EXT_bgra", true},
        {"", "GL_EXT_bgra", false},
        {nullptr, "GL_EXT_bgra", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Platform::ListsExtension(c.mList, c.mName), c.mListed)
            << (c.mList ? c.mList : "(null)") << " / " << c.mName;
    }
}
