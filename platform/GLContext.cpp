#include "platform/GLContext.h"

#include "platform/NativeWindow.h"
#include "platform/egl/EglLibrary.h"
#include "platform/x11/X11Windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace Platform
{

namespace
{

struct DeviceRecord
{
    WindowHandle mWindow = 0;
    int mUses = 0;
    // The X11 window drawn into; 0 for an offscreen device.
    unsigned long mNativeWindow = 0;
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    bool mFormatsRead = false;
    std::vector<EGLConfig> mFormats;
    int mFormat = 0;
    EGLSurface mSurface = EGL_NO_SURFACE;
    // The size of an offscreen surface.
    int mWidth = 0;
    int mHeight = 0;
};

struct ContextRecord
{
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
};

// Built on first use and never destroyed.
struct GLState
{
    std::mutex mLock;
    std::map<GLDevice, DeviceRecord> mDevices;
    std::map<GLContext, ContextRecord> mContexts;
    std::uintptr_t mNextHandle = 1;
};

GLState& State()
{
    static GLState* sState = new GLState;
    return *sState;
}

EGLint ConfigValue(const Egl::Library& egl, EGLDisplay display, EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    egl.GetConfigAttrib(display, config, attribute, &value);
    return value;
}

// The X11 window's visual, which the window surface's configuration must share.
EGLint GetVisualId(void* connection, unsigned long window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(static_cast<::Display*>(connection), window, &attributes) || !attributes.visual)
    {
        return 0;
    }
    return static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
}

// Reads the device's formats once: the configurations that draw into its kind of
// surface with OpenGL in plain RGBA.
void ReadFormats(const Egl::Library& egl, DeviceRecord& device, void* connection)
{
    if (device.mFormatsRead)
    {
        return;
    }
    device.mFormatsRead = true;
    EGLint count = 0;
    if (device.mDisplay == EGL_NO_DISPLAY || !egl.GetConfigs(device.mDisplay, nullptr, 0, &count) || count <= 0)
    {
        return;
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    egl.GetConfigs(device.mDisplay, configs.data(), count, &count);
    configs.resize(static_cast<std::size_t>(std::max(count, 0)));
    const EGLint visual = device.mNativeWindow ? GetVisualId(connection, device.mNativeWindow) : 0;
    for (EGLConfig config : configs)
    {
        auto value = [&](EGLint attribute) { return ConfigValue(egl, device.mDisplay, config, attribute); };
        const bool drawsIntoDevice = device.mNativeWindow
            ? (value(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) && value(EGL_NATIVE_VISUAL_ID) == visual
            : (value(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) != 0;
        const bool plainRgba = value(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER && value(EGL_RED_SIZE) <= 8
            && value(EGL_GREEN_SIZE) <= 8 && value(EGL_BLUE_SIZE) <= 8 && value(EGL_ALPHA_SIZE) <= 8;
        if (drawsIntoDevice && plainRgba && (value(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)
            && value(EGL_SAMPLE_BUFFERS) == 0)
        {
            device.mFormats.push_back(config);
        }
    }
}

DeviceRecord* FindDevice(GLState& state, GLDevice device)
{
    auto found = state.mDevices.find(device);
    return found == state.mDevices.end() ? nullptr : &found->second;
}

// The device with its formats read, or null; EGL is there when it is not null.
DeviceRecord* FindDeviceWithFormats(GLState& state, GLDevice device)
{
    const Egl::Library* egl = Egl::GetLibrary();
    DeviceRecord* record = FindDevice(state, device);
    if (!egl || !record)
    {
        return nullptr;
    }
    NativeWindow native;
    GetNativeWindow(record->mWindow, native);
    ReadFormats(*egl, *record, native.mDisplay);
    return record;
}

void ClientSize(WindowHandle window, int& width, int& height)
{
    width = 0;
    height = 0;
    GetClientSize(window, width, height);
    width = std::max(width, 1);
    height = std::max(height, 1);
}

EGLSurface CreateOffscreenSurface(const Egl::Library& egl, const DeviceRecord& device, int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return egl.CreatePbufferSurface(device.mDisplay, device.mFormats[static_cast<std::size_t>(device.mFormat - 1)],
        attributes);
}

// An offscreen surface follows its window's client size: a new surface of the
// new size takes the old one's place, also as the thread's current surface.
void FollowClientSize(const Egl::Library& egl, DeviceRecord& device)
{
    int width = 0;
    int height = 0;
    ClientSize(device.mWindow, width, height);
    if (device.mNativeWindow || device.mSurface == EGL_NO_SURFACE
        || (width == device.mWidth && height == device.mHeight))
    {
        return;
    }
    EGLSurface surface = CreateOffscreenSurface(egl, device, width, height);
    if (surface == EGL_NO_SURFACE)
    {
        return;
    }
    if (egl.GetCurrentSurface(EGL_DRAW) == device.mSurface)
    {
        egl.MakeCurrent(device.mDisplay, surface, surface, egl.GetCurrentContext());
    }
    egl.DestroySurface(device.mDisplay, device.mSurface);
    device.mSurface = surface;
    device.mWidth = width;
    device.mHeight = height;
}

void ReleaseCurrent(const Egl::Library& egl)
{
    EGLDisplay display = egl.GetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
    {
        egl.BindAPI(EGL_OPENGL_API);
        egl.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

}

GLDevice GetGLDevice(WindowHandle window)
{
    if (!IsWindow(window))
    {
        return 0;
    }
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    for (auto& [handle, record] : state.mDevices)
    {
        if (record.mWindow == window)
        {
            ++record.mUses;
            return handle;
        }
    }
    DeviceRecord record;
    record.mWindow = window;
    record.mUses = 1;
    NativeWindow native;
    if (GetNativeWindow(window, native))
    {
        record.mNativeWindow = native.mWindow;
        record.mDisplay = Egl::GetX11Display(native.mDisplay);
    }
    else
    {
        record.mDisplay = Egl::GetHeadlessDisplay();
    }
    const GLDevice device = state.mNextHandle++;
    state.mDevices.emplace(device, record);
    return device;
}

void ReleaseGLDevice(GLDevice device)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDevice(state, device);
    if (!record || --record->mUses > 0)
    {
        return;
    }
    const Egl::Library* egl = Egl::GetLibrary();
    if (egl && record->mSurface != EGL_NO_SURFACE)
    {
        if (egl->GetCurrentSurface(EGL_DRAW) == record->mSurface)
        {
            ReleaseCurrent(*egl);
        }
        egl->DestroySurface(record->mDisplay, record->mSurface);
    }
    state.mDevices.erase(device);
}

int ChoosePixelFormat(GLDevice device, const PixelFormatDescriptor& wanted)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDeviceWithFormats(state, device);
    if (!record)
    {
        return 0;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    int best = 0;
    std::tuple<bool, int, int, int> bestRank;
    for (std::size_t i = 0; i < record->mFormats.size(); ++i)
    {
        auto value = [&](EGLint attribute) { return ConfigValue(egl, record->mDisplay, record->mFormats[i], attribute); };
        const int have[] = {value(EGL_BUFFER_SIZE), value(EGL_DEPTH_SIZE), value(EGL_STENCIL_SIZE)};
        const int asked[] = {wanted.mColorBits, wanted.mDepthBits, wanted.mStencilBits};
        int missingBuffers = 0;
        int missingBits = 0;
        int extraBits = 0;
        for (int k = 0; k < 3; ++k)
        {
            missingBuffers += asked[k] > 0 && have[k] == 0;
            missingBits += std::max(asked[k] - have[k], 0);
            extraBits += std::max(have[k] - asked[k], 0);
        }
        const std::tuple<bool, int, int, int> rank{
            value(EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG, missingBuffers, missingBits, extraBits};
        if (best == 0 || rank < bestRank)
        {
            best = static_cast<int>(i) + 1;
            bestRank = rank;
        }
    }
    return best;
}

int DescribePixelFormat(GLDevice device, int format, PixelFormatDescriptor& descriptor)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDeviceWithFormats(state, device);
    if (!record || format < 1 || format > static_cast<int>(record->mFormats.size()))
    {
        return 0;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    EGLConfig config = record->mFormats[static_cast<std::size_t>(format - 1)];
    auto value = [&](EGLint attribute) { return ConfigValue(egl, record->mDisplay, config, attribute); };
    descriptor = PixelFormatDescriptor{};
    descriptor.mFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER
        | (value(EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG ? PFD_GENERIC_FORMAT : 0);
    descriptor.mPixelType = PFD_TYPE_RGBA;
    descriptor.mColorBits = value(EGL_BUFFER_SIZE);
    descriptor.mAlphaBits = value(EGL_ALPHA_SIZE);
    descriptor.mDepthBits = value(EGL_DEPTH_SIZE);
    descriptor.mStencilBits = value(EGL_STENCIL_SIZE);
    return static_cast<int>(record->mFormats.size());
}

bool SetPixelFormat(GLDevice device, int format)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDeviceWithFormats(state, device);
    if (!record || format < 1 || format > static_cast<int>(record->mFormats.size()))
    {
        return false;
    }
    if (record->mFormat != 0)
    {
        return record->mFormat == format;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    record->mFormat = format;
    if (record->mNativeWindow)
    {
        record->mSurface = egl.CreateWindowSurface(record->mDisplay,
            record->mFormats[static_cast<std::size_t>(format - 1)], record->mNativeWindow, nullptr);
    }
    else
    {
        ClientSize(record->mWindow, record->mWidth, record->mHeight);
        record->mSurface = CreateOffscreenSurface(egl, *record, record->mWidth, record->mHeight);
    }
    if (record->mSurface == EGL_NO_SURFACE)
    {
        record->mFormat = 0;
        return false;
    }
    return true;
}

GLContext CreateGLContext(GLDevice device)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDeviceWithFormats(state, device);
    if (!record || record->mFormat == 0)
    {
        return 0;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    // Without attributes EGL gives the newest version of the compatibility
    // profile, in which the whole fixed-function API is there.
    egl.BindAPI(EGL_OPENGL_API);
    EGLContext context = egl.CreateContext(record->mDisplay,
        record->mFormats[static_cast<std::size_t>(record->mFormat - 1)], EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
    {
        return 0;
    }
    const GLContext handle = state.mNextHandle++;
    state.mContexts.emplace(handle, ContextRecord{record->mDisplay, context});
    return handle;
}

bool MakeGLContextCurrent(GLDevice device, GLContext context)
{
    const Egl::Library* egl = Egl::GetLibrary();
    if (!egl)
    {
        return false;
    }
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    if (device == 0 && context == 0)
    {
        ReleaseCurrent(*egl);
        return true;
    }
    DeviceRecord* record = FindDevice(state, device);
    auto found = state.mContexts.find(context);
    if (!record || record->mSurface == EGL_NO_SURFACE || found == state.mContexts.end()
        || found->second.mDisplay != record->mDisplay)
    {
        return false;
    }
    FollowClientSize(*egl, *record);
    egl->BindAPI(EGL_OPENGL_API);
    return egl->MakeCurrent(record->mDisplay, record->mSurface, record->mSurface, found->second.mContext) == EGL_TRUE;
}

bool GetCurrentGLContext(GLDevice& device, GLContext& context)
{
    device = 0;
    context = 0;
    const Egl::Library* egl = Egl::GetLibrary();
    if (!egl)
    {
        return false;
    }
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    const EGLContext currentContext = egl->GetCurrentContext();
    const EGLSurface currentSurface = egl->GetCurrentSurface(EGL_DRAW);
    if (currentContext == EGL_NO_CONTEXT || currentSurface == EGL_NO_SURFACE)
    {
        return false;
    }
    for (const auto& [handle, record] : state.mContexts)
    {
        if (record.mContext == currentContext)
        {
            context = handle;
        }
    }
    for (const auto& [handle, record] : state.mDevices)
    {
        if (record.mSurface == currentSurface)
        {
            device = handle;
        }
    }
    if (device == 0 || context == 0)
    {
        device = 0;
        context = 0;
        return false;
    }
    return true;
}

bool DeleteGLContext(GLContext context)
{
    const Egl::Library* egl = Egl::GetLibrary();
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mContexts.find(context);
    if (!egl || found == state.mContexts.end())
    {
        return false;
    }
    if (egl->GetCurrentContext() == found->second.mContext)
    {
        ReleaseCurrent(*egl);
    }
    const bool destroyed = egl->DestroyContext(found->second.mDisplay, found->second.mContext) == EGL_TRUE;
    state.mContexts.erase(found);
    return destroyed;
}

bool SwapGLBuffers(GLDevice device)
{
    const Egl::Library* egl = Egl::GetLibrary();
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDevice(state, device);
    if (!egl || !record || record->mSurface == EGL_NO_SURFACE)
    {
        return false;
    }
    const bool swapped = egl->SwapBuffers(record->mDisplay, record->mSurface) == EGL_TRUE;
    FollowClientSize(*egl, *record);
    return swapped;
}

bool SetSwapInterval(int interval)
{
    const Egl::Library* egl = Egl::GetLibrary();
    if (!egl || egl->GetCurrentContext() == EGL_NO_CONTEXT)
    {
        return false;
    }
    return egl->SwapInterval(egl->GetCurrentDisplay(), interval) == EGL_TRUE;
}

bool ListsExtension(const char* extensions, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions ? std::strstr(extensions, name) : nullptr; at; at = std::strstr(at + 1, name))
    {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
        {
            return true;
        }
    }
    return false;
}

GLProc GetGLProcAddress(const char* name)
{
    const Egl::Library* egl = Egl::GetLibrary();
    return egl && name ? reinterpret_cast<GLProc>(egl->GetProcAddress(name)) : nullptr;
}

}
