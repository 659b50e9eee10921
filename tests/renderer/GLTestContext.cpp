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
    Platform::PixelFormatDescriptor wanted;
    wanted.mFlags = Platform::PFD_DRAW_TO_WINDOW | Platform::PFD_SUPPORT_OPENGL | Platform::PFD_GENERIC_ACCELERATED
        | Platform::PFD_DOUBLEBUFFER;
    wanted.mColorBits = 32;
    wanted.mDepthBits = 32;
    wanted.mStencilBits = 8;
    const int format = Platform::ChoosePixelFormat(mDevice, wanted);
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
    if (context == 0 || !Platform::MakeGLContextCurrent(mDevice, context))
    {
        mError = "EGL made no current context";
        Platform::DeleteGLContext(context);
        return;
    }
    mContext = context;
}

GLTestContext::~GLTestContext()
{
    if (mContext)
    {
        Platform::DeleteGLContext(mContext);
    }
    Platform::ReleaseGLDevice(mDevice);
    Platform::DestroyWindow(mWindow);
}
