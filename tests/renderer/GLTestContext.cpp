/*
 * Makes a context current on a hidden window, on software GL. It opens the window, takes its
 * device, sets the renderer's default format, and then creates the context and makes it current.
 * It stops at the first step that fails and leaves mError naming that step. The destructor undoes
 * only what was made, in reverse order.
 */
#include "GLTestContext.h"

#include "platform/Display.h"
#include "support/SoftwareGL.h"

GLTestContext::GLTestContext(int width, int height)
{
    TestSupport::UseSoftwareGL();
    Platform::CloseDisplay();
    Platform::RegisterWindowClass("GLTestContext", &Platform::DefaultWindowProcedure);
    mWindow = Platform::CreateWindow("GLTestContext", "gl", Platform::WindowStyle::Framed, width, height);
    mDevice = Platform::GetGLDevice(mWindow);
    const int format = Platform::ChoosePixelFormat(mDevice, TestSupport::RendererPixelFormat());
    if (format == 0)
    {
        mError = "Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) offers no pixel format";
        return;
    }
    if (!Platform::SetPixelFormat(mDevice, format))
    {
        mError = "the pixel format could not be set";
        return;
    }
    const Platform::GLContext context = Platform::CreateGLContext(mDevice);
    // Either a failed creation or a failed make-current ends here.
    if (context == 0 || !Platform::MakeGLContextCurrent(mDevice, context))
    {
        mError = "EGL made no current context";
        // mContext is still 0 at this point, so the destructor would not delete this context; it
        // is deleted here.
        Platform::DeleteGLContext(context);
        return;
    }
    // mContext is set only once every step has succeeded, so IsReady means a context is current.
    mContext = context;
}

GLTestContext::~GLTestContext()
{
    if (mContext)
    {
        Platform::DeleteGLContext(mContext);
    }
    // The device and the window are released even when no context was made, since both were taken
    // before any check.
    Platform::ReleaseGLDevice(mDevice);
    Platform::DestroyWindow(mWindow);
}
