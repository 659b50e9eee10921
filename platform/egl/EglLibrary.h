#pragma once

// The layer's code takes EGL's types, not X11's: X11 code passes its connection
// as a plain pointer.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

// Inside the platform layer only: Mesa's EGL, opened on first use, and the EGL
// displays that OpenGL contexts live on. The program links no GL library, so it
// starts and runs where none is installed; GL is then simply not available.
namespace Platform::Egl
{

// The EGL functions the layer calls.
struct Library
{
    PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
    PFNEGLGETERRORPROC GetError = nullptr;
    PFNEGLQUERYSTRINGPROC QueryString = nullptr;
    PFNEGLINITIALIZEPROC Initialize = nullptr;
    PFNEGLTERMINATEPROC Terminate = nullptr;
    PFNEGLBINDAPIPROC BindAPI = nullptr;
    PFNEGLGETCONFIGSPROC GetConfigs = nullptr;
    PFNEGLGETCONFIGATTRIBPROC GetConfigAttrib = nullptr;
    PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface = nullptr;
    PFNEGLCREATEWINDOWSURFACEPROC CreateWindowSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC DestroySurface = nullptr;
    PFNEGLQUERYSURFACEPROC QuerySurface = nullptr;
    PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC GetCurrentContext = nullptr;
    PFNEGLGETCURRENTSURFACEPROC GetCurrentSurface = nullptr;
    PFNEGLGETCURRENTDISPLAYPROC GetCurrentDisplay = nullptr;
    PFNEGLSWAPBUFFERSPROC SwapBuffers = nullptr;
    PFNEGLSWAPINTERVALPROC SwapInterval = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC GetPlatformDisplay = nullptr;
};

// The library, or null when libEGL cannot be opened or lacks a function (among
// them eglGetPlatformDisplayEXT). Opened once; never closed.
const Library* GetLibrary();

// The initialized display of Mesa's surfaceless platform, for drawing without a
// window system; EGL_NO_DISPLAY when there is none. Made once and kept.
EGLDisplay GetHeadlessDisplay();
// The initialized display for an X11 connection (a Display*), made on first use
// after the headless one; EGL_NO_DISPLAY when EGL cannot draw on it.
EGLDisplay GetX11Display(void* connection);
// The X11 connection is closing: its EGL display is terminated first, which ends
// every surface and context on it (a context current on this thread is released).
void ForgetX11Display(void* connection);

}
