/*
 * Checks the platform's OpenGL path on the test's X server. A pixel format is chosen for the shown
 * window and a context is made current. The window is cleared red with a blue scissored box and
 * swapped, and the user's connection reads pixels to find the frame. Closing the display
 * afterwards must leave the device and context calls failing.
 */
#include "X11Fixture.h"

#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "support/SoftwareGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace
{

class X11GLContextTest : public X11Fixture
{
protected:
    // Runs after X11Fixture's constructor has opened the display, so it is in force before any
    // test body asks for a GL device.
    X11GLContextTest() { TestSupport::UseSoftwareGL(); }

    template <class Function>
    static Function Load(const char* name)
    {
        return reinterpret_cast<Function>(Platform::GetGLProcAddress(name));
    }
};

}

TEST_F(X11GLContextTest, DrawsIntoTheWindowAndShowsTheFrameAtTheSwap)
{
    SKIP_WITHOUT_XVFB(mServer);
    ShowWindow();
    const Platform::GLDevice device = Platform::GetGLDevice(mSystem.GetWindow());
    const int format = Platform::ChoosePixelFormat(device, TestSupport::RendererPixelFormat());
    // Zero means no format matched, and the test is skipped rather than failed.
    if (format == 0)
    {
        GTEST_SKIP() << "no OpenGL on the X server: Mesa's EGL offers no window format";
    }
    Platform::PixelFormatDescriptor chosen;
    ASSERT_GT(Platform::DescribePixelFormat(device, format, chosen), 0);
    EXPECT_EQ(chosen.mColorBits, 32);
    EXPECT_EQ(chosen.mDepthBits, 24);
    EXPECT_EQ(chosen.mStencilBits, 8);
    EXPECT_EQ(chosen.mFlags, Platform::PFD_DRAW_TO_WINDOW | Platform::PFD_SUPPORT_OPENGL | Platform::PFD_DOUBLEBUFFER);
    ASSERT_TRUE(Platform::SetPixelFormat(device, format));
    const Platform::GLContext context = Platform::CreateGLContext(device);
    ASSERT_NE(context, 0u);
    ASSERT_TRUE(Platform::MakeGLContextCurrent(device, context));

    // The GL entry points are fetched through the platform and called through pointers of the
    // signature given to Load.
    const auto clearColor = Load<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glClearColor");
    const auto clear = Load<void (*)(GLbitfield)>("glClear");
    const auto enable = Load<void (*)(GLenum)>("glEnable");
    const auto scissor = Load<void (*)(GLint, GLint, GLsizei, GLsizei)>("glScissor");
    clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    // GL counts rows from the bottom: (10, 20) to (40, 60) is the window's
    // columns 10 to 39 and rows 140 to 179.
    enable(GL_SCISSOR_TEST);
    scissor(10, 20, 30, 40);
    clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(Platform::SwapGLBuffers(device));

    Platform::NativeWindow native;
    ASSERT_TRUE(Platform::GetNativeWindow(mSystem.GetWindow(), native));
    // Only this first read waits, dispatching messages, until the swapped frame is visible; the
    // reads after it see that same frame.
    EXPECT_TRUE(RunUntil([&] { return mUser.GetPixel(native.mWindow, 5, 5) == 0xFF0000u; }))
        << std::hex << mUser.GetPixel(native.mWindow, 5, 5);
    EXPECT_EQ(mUser.GetPixel(native.mWindow, 10, 179), 0x0000FFu);
    EXPECT_EQ(mUser.GetPixel(native.mWindow, 39, 140), 0x0000FFu);
    // One row below and one column right of the scissor box, the red clear must still show.
    EXPECT_EQ(mUser.GetPixel(native.mWindow, 10, 180), 0xFF0000u);
    EXPECT_EQ(mUser.GetPixel(native.mWindow, 40, 140), 0xFF0000u);

    // Closing the display ends the context with it; what is left fails quietly.
    Platform::CloseDisplay();
    EXPECT_FALSE(Platform::SwapGLBuffers(device));
    EXPECT_FALSE(Platform::MakeGLContextCurrent(device, context));
    Platform::DeleteGLContext(context);
    Platform::ReleaseGLDevice(device);
}
