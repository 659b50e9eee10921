/*
 * Loads the system EGL library once with dlopen, resolves the entry points it needs into a
 * Library, and hands out initialised EGLDisplays. A surfaceless headless display is attempted once
 * and kept for the whole process; X11 displays are cached per connection pointer until
 * ForgetX11Display removes one and terminates it. One mutex guards both caches, while EGL calls
 * that end a display run outside it.
 */
#include "platform/egl/EglLibrary.h"

#include "platform/GLContext.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace Platform::Egl
{

namespace
{

// Built on first use and never destroyed.
struct DisplayState
{
    std::mutex mLock;
    bool mHeadlessTried = false;
    EGLDisplay mHeadless = EGL_NO_DISPLAY;
    // Keyed by connection; a failed attempt is stored as EGL_NO_DISPLAY, so the same connection is
    // not tried again until it is forgotten.
    std::map<void*, EGLDisplay> mX11;
};

DisplayState& State()
{
    static DisplayState* sState = new DisplayState;
    return *sState;
}

template <class Function>
bool Resolve(void* handle, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

Library* OpenLibrary()
{
    void* handle = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        return nullptr;
    }
    Library library;
    // Every listed function is required; the && chain stops at the first missing name.
    const bool complete = Resolve(handle, library.GetProcAddress, "eglGetProcAddress")
        && Resolve(handle, library.GetError, "eglGetError") && Resolve(handle, library.QueryString, "eglQueryString")
        && Resolve(handle, library.Initialize, "eglInitialize") && Resolve(handle, library.Terminate, "eglTerminate")
        && Resolve(handle, library.BindAPI, "eglBindAPI") && Resolve(handle, library.GetConfigs, "eglGetConfigs")
        && Resolve(handle, library.GetConfigAttrib, "eglGetConfigAttrib")
        && Resolve(handle, library.CreateContext, "eglCreateContext")
        && Resolve(handle, library.DestroyContext, "eglDestroyContext")
        && Resolve(handle, library.CreatePbufferSurface, "eglCreatePbufferSurface")
        && Resolve(handle, library.CreateWindowSurface, "eglCreateWindowSurface")
        && Resolve(handle, library.DestroySurface, "eglDestroySurface")
        && Resolve(handle, library.QuerySurface, "eglQuerySurface")
        && Resolve(handle, library.MakeCurrent, "eglMakeCurrent")
        && Resolve(handle, library.GetCurrentContext, "eglGetCurrentContext")
        && Resolve(handle, library.GetCurrentSurface, "eglGetCurrentSurface")
        && Resolve(handle, library.GetCurrentDisplay, "eglGetCurrentDisplay")
        && Resolve(handle, library.SwapBuffers, "eglSwapBuffers")
        && Resolve(handle, library.SwapInterval, "eglSwapInterval");
    if (complete)
    {
        // Fetched through eglGetProcAddress rather than dlsym, and only after that function has
        // been resolved.
        library.GetPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            library.GetProcAddress("eglGetPlatformDisplayEXT"));
    }
    if (!complete || !library.GetPlatformDisplay)
    {
        // On any failure the library is closed again; on success the handle is never closed, so
        // the resolved pointers stay valid.
        dlclose(handle);
        return nullptr;
    }
    return new Library(library);
}

EGLDisplay InitializeDisplay(const Library& library, EGLenum platform, void* nativeDisplay)
{
    // Passing EGL_NO_DISPLAY queries the client extension string, so the platform can be checked
    // before any display exists.
    if (!ListsExtension(library.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
            platform == EGL_PLATFORM_X11_KHR ? "EGL_KHR_platform_x11" : "EGL_MESA_platform_surfaceless"))
    {
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = library.GetPlatformDisplay(platform, nativeDisplay, nullptr);
    if (display == EGL_NO_DISPLAY || !library.Initialize(display, nullptr, nullptr))
    {
        return EGL_NO_DISPLAY;
    }
    return display;
}

}

const Library* GetLibrary()
{
    // Initialised once, thread-safely; a failed load is cached as null and never retried.
    static const Library* sLibrary = OpenLibrary();
    return sLibrary;
}

EGLDisplay GetHeadlessDisplay()
{
    const Library* library = GetLibrary();
    if (!library)
    {
        return EGL_NO_DISPLAY;
    }
    DisplayState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    if (!state.mHeadlessTried)
    {
        // Set before the attempt, so a failure is permanent and later calls answer EGL_NO_DISPLAY
        // without retrying.
        state.mHeadlessTried = true;
        state.mHeadless = InitializeDisplay(*library, EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    }
    return state.mHeadless;
}

EGLDisplay GetX11Display(void* connection)
{
    const Library* library = GetLibrary();
    if (!library || !connection)
    {
        return EGL_NO_DISPLAY;
    }
    // The headless display, made once and kept, holds Mesa's driver for the life
    // of the process: terminating the last display would unload it (and the LLVM
    // under it), and a display opened later would load it again.
    GetHeadlessDisplay();
    DisplayState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mX11.find(connection);
    if (found == state.mX11.end())
    {
        found = state.mX11.emplace(connection, InitializeDisplay(*library, EGL_PLATFORM_X11_KHR, connection)).first;
    }
    return found->second;
}

void ForgetX11Display(void* connection)
{
    EGLDisplay display = EGL_NO_DISPLAY;
    {
        DisplayState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        auto found = state.mX11.find(connection);
        if (found == state.mX11.end())
        {
            return;
        }
        display = found->second;
        state.mX11.erase(found);
    }
    // A cached failure has nothing to terminate.
    if (display == EGL_NO_DISPLAY)
    {
        return;
    }
    // A display was made, so the library is open.
    const Library* library = GetLibrary();
    // The calling thread's current binding is released first when it uses this display.
    if (library->GetCurrentDisplay() == display)
    {
        library->MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    library->Terminate(display);
}

}
