/*
 * Gives Windows-style OpenGL device, pixel format, context and pbuffer handles on top of EGL. All
 * records live in one process-wide GLState under a single mutex; each public function locks it,
 * looks up integer handles in its maps and calls through the Egl::Library table, failing when that
 * table is missing. A device on an X11 window draws into a window surface, any other device into
 * an offscreen pbuffer surface that follows the window's client size. SetPixelFormat must create
 * that surface before CreateGLContext and MakeGLContextCurrent can succeed. GLFaults can make
 * chosen steps fail on purpose.
 */
#include "platform/GLContext.h"

#include "platform/GLFaults.h"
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
    // The window the device was obtained for; GetGLDevice reuses the record of a window that
    // already has one, and a pbuffer device keeps 0.
    WindowHandle mWindow = 0;
    // Counts GetGLDevice calls for the window; ReleaseGLDevice erases the record when the count
    // drops to 0.
    int mUses = 0;
    // The X11 window drawn into; 0 for an offscreen device.
    unsigned long mNativeWindow = 0;
    // The X11 display of a native window, else the headless display; a context is only made
    // current on a device of the display it was created on.
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    // A pbuffer device starts with this set and an empty list, so ChoosePixelFormat,
    // DescribePixelFormat and SetPixelFormat find no formats for it.
    bool mFormatsRead = false;
    // Pixel format N is mFormats[N - 1], so format numbers start at 1 and 0 means none.
    std::vector<EGLConfig> mFormats;
    // Set once by SetPixelFormat; 0 until then.
    int mFormat = 0;
    // The configuration of the set format (a pbuffer device's is its pbuffer's).
    EGLConfig mConfig = nullptr;
    // A window surface, an offscreen pbuffer surface, or for a pbuffer device the pbuffer's own
    // surface, which the device does not destroy.
    EGLSurface mSurface = EGL_NO_SURFACE;
    // The size of an offscreen surface.
    int mWidth = 0;
    int mHeight = 0;
    // Read separately from mFormats, since pbuffer formats accept multisampled configurations.
    bool mPbufferFormatsRead = false;
    std::vector<EGLConfig> mPbufferFormats;
    // The pbuffer a pbuffer device draws into (its surface is the pbuffer's), and
    // the context last made current on the device.
    GLPbuffer mPbuffer = 0;
    // MakePbufferCurrent binds this context again; DeleteGLContext clears it.
    GLContext mLastContext = 0;
};

struct ContextRecord
{
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
    // Contexts with the same group share their objects.
    GLContext mShareGroup = 0;
};

struct PbufferRecord
{
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLConfig mConfig = nullptr;
    EGLSurface mSurface = EGL_NO_SURFACE;
    // The size EGL actually gave, which GetPbufferSize reports.
    int mWidth = 0;
    int mHeight = 0;
};

// Built on first use and never destroyed.
struct GLState
{
    // Guards all three maps and the handle counter, and so also serializes the EGL calls made
    // while it is held.
    std::mutex mLock;
    std::map<GLDevice, DeviceRecord> mDevices;
    std::map<GLContext, ContextRecord> mContexts;
    std::map<GLPbuffer, PbufferRecord> mPbuffers;
    // Shared by devices, contexts and pbuffers, so no two objects of any kind get the same handle;
    // it starts at 1, leaving 0 free to mean failure.
    std::uintptr_t mNextHandle = 1;
};

GLState& State()
{
    // Heap-allocated and never deleted, so it is still there during static destruction; a
    // function-local static is initialized once even when first calls race.
    static GLState* sState = new GLState;
    return *sState;
}

EGLint ConfigValue(const Egl::Library& egl, EGLDisplay display, EGLConfig config, EGLint attribute)
{
    // Callers read 0 as the attribute being absent, which is also what they get when the query
    // fails and leaves value untouched.
    EGLint value = 0;
    egl.GetConfigAttrib(display, config, attribute, &value);
    return value;
}

// The X11 window's visual, which the window surface's configuration must share.
EGLint GetVisualId(void* connection, unsigned long window)
{
    XWindowAttributes attributes{};
    // A window whose attributes cannot be read, or that has no visual, gives 0.
    if (!XGetWindowAttributes(static_cast<::Display*>(connection), window, &attributes) || !attributes.visual)
    {
        return 0;
    }
    return static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
}

std::vector<EGLConfig> GetAllConfigs(const Egl::Library& egl, EGLDisplay display)
{
    EGLint count = 0;
    // The first call only counts; a missing display or a count of 0 or less gives an empty list.
    if (display == EGL_NO_DISPLAY || !egl.GetConfigs(display, nullptr, 0, &count) || count <= 0)
    {
        return {};
    }
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    // The second call may fill fewer entries than counted; the resize trims the list to that
    // number.
    egl.GetConfigs(display, configs.data(), count, &count);
    configs.resize(static_cast<std::size_t>(std::max(count, 0)));
    return configs;
}

// Reads the device's formats once: the configurations that draw into its kind of
// surface with OpenGL in plain RGBA.
void ReadFormats(const Egl::Library& egl, DeviceRecord& device, void* connection)
{
    if (device.mFormatsRead)
    {
        return;
    }
    // Set before the search so that a display with no matching configuration is not searched
    // again.
    device.mFormatsRead = true;
    const std::vector<EGLConfig> configs = GetAllConfigs(egl, device.mDisplay);
    const EGLint visual = device.mNativeWindow ? GetVisualId(connection, device.mNativeWindow) : 0;
    for (EGLConfig config : configs)
    {
        auto value = [&](EGLint attribute) { return ConfigValue(egl, device.mDisplay, config, attribute); };
        // A window device needs window-surface configurations whose native visual equals the
        // window's; an offscreen device needs pbuffer support.
        const bool drawsIntoDevice = device.mNativeWindow
            ? (value(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) && value(EGL_NATIVE_VISUAL_ID) == visual
            : (value(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) != 0;
        // At most 8 bits a channel and, just below, no sample buffers, so 10-bit or multisampled
        // configurations are left out.
        const bool plainRgba = value(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER && value(EGL_RED_SIZE) <= 8
            && value(EGL_GREEN_SIZE) <= 8 && value(EGL_BLUE_SIZE) <= 8 && value(EGL_ALPHA_SIZE) <= 8;
        if (drawsIntoDevice && plainRgba && (value(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)
            && value(EGL_SAMPLE_BUFFERS) == 0)
        {
            device.mFormats.push_back(config);
        }
    }
}

// Whether the configuration draws into pbuffers with OpenGL in plain RGBA of at
// most 8 bits a channel.
bool IsPbufferFormat(const Egl::Library& egl, EGLDisplay display, EGLConfig config)
{
    // Unlike the offscreen test in ReadFormats, multisampled configurations pass here, since
    // ChoosePbufferFormat weighs samples itself.
    auto value = [&](EGLint attribute) { return ConfigValue(egl, display, config, attribute); };
    return (value(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) && (value(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)
        && value(EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER && value(EGL_RED_SIZE) <= 8 && value(EGL_GREEN_SIZE) <= 8
        && value(EGL_BLUE_SIZE) <= 8 && value(EGL_ALPHA_SIZE) <= 8;
}

void ReadPbufferFormats(const Egl::Library& egl, DeviceRecord& device)
{
    if (device.mPbufferFormatsRead)
    {
        return;
    }
    device.mPbufferFormatsRead = true;
    for (EGLConfig config : GetAllConfigs(egl, device.mDisplay))
    {
        if (IsPbufferFormat(egl, device.mDisplay, config))
        {
            device.mPbufferFormats.push_back(config);
        }
    }
}

DeviceRecord* FindDevice(GLState& state, GLDevice device)
{
    // The pointer stays valid until its own entry is erased, since inserting into a std::map moves
    // no existing element.
    auto found = state.mDevices.find(device);
    return found == state.mDevices.end() ? nullptr : &found->second;
}

PbufferRecord* FindPbuffer(GLState& state, GLPbuffer pbuffer)
{
    auto found = state.mPbuffers.find(pbuffer);
    return found == state.mPbuffers.end() ? nullptr : &found->second;
}

bool Fails(GLFaults::Step step)
{
    return GLFaults::IsFailing(step);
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
    // The X11 connection is used only to read a window device's visual; an offscreen device
    // ignores it, and a pbuffer device's formats count as read already.
    NativeWindow native;
    GetNativeWindow(record->mWindow, native);
    ReadFormats(*egl, *record, native.mDisplay);
    return record;
}

void ClientSize(WindowHandle window, int& width, int& height)
{
    // Zeroed first, so a size that cannot be read becomes 0 and then 1; a 0 x 300 client area
    // gives a 1 x 300 surface.
    width = 0;
    height = 0;
    GetClientSize(window, width, height);
    width = std::max(width, 1);
    height = std::max(height, 1);
}

EGLSurface CreateOffscreenSurface(const Egl::Library& egl, const DeviceRecord& device, int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // Uses the set format's configuration, so mFormat must be at least 1.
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
    // Only an offscreen device that already has a surface and whose size changed is touched;
    // window and pbuffer devices are left alone.
    if (device.mNativeWindow || device.mPbuffer || device.mSurface == EGL_NO_SURFACE
        || (width == device.mWidth && height == device.mHeight))
    {
        return;
    }
    // A new surface replaces the old one, since an EGL pbuffer's size is fixed at creation; if
    // creation fails the old surface stays.
    EGLSurface surface = CreateOffscreenSurface(egl, device, width, height);
    if (surface == EGL_NO_SURFACE)
    {
        return;
    }
    // The current context is moved to the new surface before the old one is destroyed, so the
    // thread goes on drawing into this device.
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
        // EGL keeps the current context per bound API, so OpenGL is bound first to make sure it is
        // the OpenGL context that gets released.
        egl.BindAPI(EGL_OPENGL_API);
        egl.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

// Makes the context current on the device (the state's lock held); the device
// remembers it.
bool MakeCurrent(const Egl::Library& egl, DeviceRecord& device, GLContext context, const ContextRecord& record)
{
    // Refused before any EGL call when the device has no surface (no format set, or its pbuffer
    // destroyed) or the context belongs to another display.
    if (Fails(GLFaults::Step::MakeCurrent) || device.mSurface == EGL_NO_SURFACE || record.mDisplay != device.mDisplay)
    {
        return false;
    }
    // Resizing first binds the context to a surface of the window's present size.
    FollowClientSize(egl, device);
    egl.BindAPI(EGL_OPENGL_API);
    if (egl.MakeCurrent(device.mDisplay, device.mSurface, device.mSurface, record.mContext) != EGL_TRUE)
    {
        return false;
    }
    device.mLastContext = context;
    return true;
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
    // One record per window: another call for the same window shares the record and raises its use
    // count.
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
    // With a native X11 window the device draws on that window's display; otherwise it draws
    // offscreen on the headless display.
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
    // Only the last release frees anything.
    if (!record || --record->mUses > 0)
    {
        return;
    }
    // A pbuffer device's surface is its pbuffer's.
    const Egl::Library* egl = Egl::GetLibrary();
    if (egl && record->mSurface != EGL_NO_SURFACE && !record->mPbuffer)
    {
        // A surface current on this thread is released from it before being destroyed.
        if (egl->GetCurrentSurface(EGL_DRAW) == record->mSurface)
        {
            ReleaseCurrent(*egl);
        }
        egl->DestroySurface(record->mDisplay, record->mSurface);
    }
    // Contexts made on the device stay; only the device record goes.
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
    // Ranks compare lexicographically: any configuration not marked slow beats a slow one, then
    // come fewer buffers asked for but absent, fewer missing bits and fewer extra bits; ties keep
    // the earlier format. Asking colour 32, depth 24, stencil 0, a 32/24/8 configuration ranks
    // (false,0,0,8) and beats a 32/16/0 one ranked (false,0,8,0).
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
            // A buffer counts as missing only when it was asked for.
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
    // Every format gets a rank, so 0 comes back only when the device has no formats.
    return best;
}

int DescribePixelFormat(GLDevice device, int format, PixelFormatDescriptor& descriptor)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDeviceWithFormats(state, device);
    // Format numbers outside 1 to the count give 0 and leave the descriptor untouched.
    if (!record || format < 1 || format > static_cast<int>(record->mFormats.size()))
    {
        return 0;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    EGLConfig config = record->mFormats[static_cast<std::size_t>(format - 1)];
    auto value = [&](EGLint attribute) { return ConfigValue(egl, record->mDisplay, config, attribute); };
    descriptor = PixelFormatDescriptor{};
    // Every format reports window drawing, OpenGL and double buffering; a slow configuration is
    // flagged as generic.
    descriptor.mFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER
        | (value(EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG ? PFD_GENERIC_FORMAT : 0);
    descriptor.mPixelType = PFD_TYPE_RGBA;
    descriptor.mColorBits = value(EGL_BUFFER_SIZE);
    descriptor.mAlphaBits = value(EGL_ALPHA_SIZE);
    descriptor.mDepthBits = value(EGL_DEPTH_SIZE);
    descriptor.mStencilBits = value(EGL_STENCIL_SIZE);
    // Answers the number of formats, which is also the highest valid format number.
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
    // A format is set once: asking for the same one again succeeds without change, and a different
    // one fails.
    if (record->mFormat != 0)
    {
        return record->mFormat == format;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    record->mFormat = format;
    record->mConfig = record->mFormats[static_cast<std::size_t>(format - 1)];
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
    // Failure undoes the format and configuration so a later call can try again.
    if (record->mSurface == EGL_NO_SURFACE)
    {
        record->mFormat = 0;
        record->mConfig = nullptr;
        return false;
    }
    return true;
}

GLContext CreateGLContext(GLDevice device, GLContext shareWith)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDeviceWithFormats(state, device);
    // A context needs mConfig, which a set format or a pbuffer device supplies.
    if (!record || !record->mConfig || Fails(GLFaults::Step::CreateContext))
    {
        return 0;
    }
    EGLContext shared = EGL_NO_CONTEXT;
    GLContext group = 0;
    // Sharing needs a known context on the same display; the new context joins that context's
    // group, while an unshared one starts a group named by its own handle.
    if (shareWith != 0)
    {
        auto found = state.mContexts.find(shareWith);
        if (found == state.mContexts.end() || found->second.mDisplay != record->mDisplay)
        {
            return 0;
        }
        shared = found->second.mContext;
        group = found->second.mShareGroup;
    }
    const Egl::Library& egl = *Egl::GetLibrary();
    // Without attributes EGL gives the newest version of the compatibility
    // profile, in which the whole fixed-function API is there.
    egl.BindAPI(EGL_OPENGL_API);
    EGLContext context = egl.CreateContext(record->mDisplay, record->mConfig, shared, nullptr);
    if (context == EGL_NO_CONTEXT)
    {
        return 0;
    }
    const GLContext handle = state.mNextHandle++;
    state.mContexts.emplace(handle, ContextRecord{record->mDisplay, context, group != 0 ? group : handle});
    return handle;
}

bool ShareGLObjects(GLContext first, GLContext second)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto one = state.mContexts.find(first);
    auto other = state.mContexts.find(second);
    // Creates no sharing; it answers whether both contexts ended up in one group through creation,
    // directly or through a chain, and a context is in its own group.
    return !Fails(GLFaults::Step::ShareObjects) && one != state.mContexts.end() && other != state.mContexts.end()
        && one->second.mShareGroup == other->second.mShareGroup;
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
    // Two zeros release whatever is current on this thread, even a context made outside these
    // functions.
    if (device == 0 && context == 0)
    {
        ReleaseCurrent(*egl);
        return true;
    }
    DeviceRecord* record = FindDevice(state, device);
    auto found = state.mContexts.find(context);
    return record && found != state.mContexts.end() && MakeCurrent(*egl, *record, context, found->second);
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
    // Maps the thread's EGL context and draw surface back to handles by scanning; when several
    // devices share a surface, as a pbuffer's devices do, the one with the highest handle wins.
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
    // Both must be known, so a context or surface made outside these functions gives false.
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
    // A context current on this thread is released first.
    if (egl->GetCurrentContext() == found->second.mContext)
    {
        ReleaseCurrent(*egl);
    }
    // The record is erased even when EGL fails to destroy the context.
    const bool destroyed = egl->DestroyContext(found->second.mDisplay, found->second.mContext) == EGL_TRUE;
    state.mContexts.erase(found);
    // Devices forget the handle so that MakePbufferCurrent cannot bind a context that is gone.
    for (auto& [handle, record] : state.mDevices)
    {
        if (record.mLastContext == context)
        {
            record.mLastContext = 0;
        }
    }
    return destroyed;
}

GLObjectCounts CountGLObjects()
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    GLObjectCounts counts;
    counts.mDevices = static_cast<int>(state.mDevices.size());
    counts.mContexts = static_cast<int>(state.mContexts.size());
    counts.mPbuffers = static_cast<int>(state.mPbuffers.size());
    return counts;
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
    // After the swap an offscreen surface follows a changed client size, so the next frame is
    // drawn at that size.
    FollowClientSize(*egl, *record);
    return swapped;
}

bool SetSwapInterval(int interval)
{
    const Egl::Library* egl = Egl::GetLibrary();
    // The interval applies to the display current on this thread, so a current context is
    // required.
    if (!egl || egl->GetCurrentContext() == EGL_NO_CONTEXT)
    {
        return false;
    }
    return egl->SwapInterval(egl->GetCurrentDisplay(), interval) == EGL_TRUE;
}

bool ListsExtension(const char* extensions, const char* name)
{
    const std::size_t length = std::strlen(name);
    // Accepts only a whole space-separated word: looking for "GL_ARB_foo" in "GL_ARB_foo_bar
    // GL_ARB_foo" rejects the first hit, followed by '_', and accepts the second; null extensions
    // give false.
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


// ---- pbuffers ----

bool OffersPbuffers()
{
    const Egl::Library* egl = Egl::GetLibrary();
    if (!egl || Fails(GLFaults::Step::OfferPbuffers))
    {
        return false;
    }
    // Looks at the display current on the calling thread; with none, GetAllConfigs gives nothing
    // and the answer is false.
    const EGLDisplay display = egl->GetCurrentDisplay();
    for (EGLConfig config : GetAllConfigs(*egl, display))
    {
        if (IsPbufferFormat(*egl, display, config))
        {
            return true;
        }
    }
    return false;
}

int ChoosePbufferFormat(GLDevice device, const PbufferFormatRequest& wanted)
{
    const Egl::Library* egl = Egl::GetLibrary();
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDevice(state, device);
    if (!egl || !record || Fails(GLFaults::Step::ChoosePbufferFormat))
    {
        return 0;
    }
    ReadPbufferFormats(*egl, *record);
    const int asked[] = {wanted.mRedBits, wanted.mGreenBits, wanted.mBlueBits, wanted.mAlphaBits, wanted.mDepthBits,
        wanted.mStencilBits, wanted.mSamples};
    int best = 0;
    std::pair<int, int> bestRank;
    for (std::size_t i = 0; i < record->mPbufferFormats.size(); ++i)
    {
        auto value = [&](EGLint attribute) {
            return ConfigValue(*egl, record->mDisplay, record->mPbufferFormats[i], attribute);
        };
        // Samples count only when the configuration has sample buffers; otherwise 0.
        const int have[] = {value(EGL_RED_SIZE), value(EGL_GREEN_SIZE), value(EGL_BLUE_SIZE), value(EGL_ALPHA_SIZE),
            value(EGL_DEPTH_SIZE), value(EGL_STENCIL_SIZE), value(EGL_SAMPLE_BUFFERS) ? value(EGL_SAMPLES) : 0};
        int extraBits = 0;
        bool enough = true;
        // Every channel and the depth and stencil sizes must reach the request, and their extra
        // bits are summed; samples must reach too but rank first, fewest extra samples, then
        // fewest extra bits. Asking 8/8/8/8, depth 24, no stencil and 0 samples, an 8/8/8/8/24/8
        // configuration without samples ranks (0,8) and beats a 4-sample 8/8/8/8/24/0 one ranked
        // (4,0).
        for (int k = 0; k < 6; ++k)
        {
            enough = enough && have[k] >= asked[k];
            extraBits += have[k] - asked[k];
        }
        enough = enough && have[6] >= asked[6];
        const std::pair<int, int> rank{have[6] - asked[6], extraBits};
        if (enough && (best == 0 || rank < bestRank))
        {
            best = static_cast<int>(i) + 1;
            bestRank = rank;
        }
    }
    // 0 when no configuration reaches the request.
    return best;
}

GLPbuffer CreatePbuffer(GLDevice device, int format, int width, int height, bool largest)
{
    const Egl::Library* egl = Egl::GetLibrary();
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    DeviceRecord* record = FindDevice(state, device);
    if (!egl || !record || Fails(GLFaults::Step::CreatePbuffer) || width <= 0 || height <= 0)
    {
        return 0;
    }
    ReadPbufferFormats(*egl, *record);
    if (format < 1 || format > static_cast<int>(record->mPbufferFormats.size()))
    {
        return 0;
    }
    // GLFaults can take a shortfall off each side of a "largest" pbuffer; each side stays at least
    // 1, so 256 x 128 with a shortfall of 200 asks for 56 x 1.
    const int shortfall = largest ? GLFaults::GetPbufferShortfall() : 0;
    const EGLint attributes[] = {EGL_WIDTH, std::max(width - shortfall, 1), EGL_HEIGHT,
        std::max(height - shortfall, 1), EGL_LARGEST_PBUFFER, largest ? EGL_TRUE : EGL_FALSE, EGL_NONE};
    PbufferRecord pbuffer;
    pbuffer.mDisplay = record->mDisplay;
    pbuffer.mConfig = record->mPbufferFormats[static_cast<std::size_t>(format - 1)];
    pbuffer.mSurface = egl->CreatePbufferSurface(pbuffer.mDisplay, pbuffer.mConfig, attributes);
    if (pbuffer.mSurface == EGL_NO_SURFACE)
    {
        return 0;
    }
    // With "largest" EGL may have made it smaller than asked.
    egl->QuerySurface(pbuffer.mDisplay, pbuffer.mSurface, EGL_WIDTH, &pbuffer.mWidth);
    egl->QuerySurface(pbuffer.mDisplay, pbuffer.mSurface, EGL_HEIGHT, &pbuffer.mHeight);
    const GLPbuffer handle = state.mNextHandle++;
    state.mPbuffers.emplace(handle, pbuffer);
    return handle;
}

bool GetPbufferSize(GLPbuffer pbuffer, int& width, int& height)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    const PbufferRecord* record = FindPbuffer(state, pbuffer);
    if (!record)
    {
        return false;
    }
    width = record->mWidth;
    height = record->mHeight;
    return true;
}

GLDevice GetPbufferDevice(GLPbuffer pbuffer)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    const PbufferRecord* record = FindPbuffer(state, pbuffer);
    if (!record || Fails(GLFaults::Step::GetPbufferDevice))
    {
        return 0;
    }
    // Each call makes a new device record that borrows the pbuffer's surface and configuration, so
    // a context can be created for it and made current on it.
    DeviceRecord device;
    device.mUses = 1;
    device.mDisplay = record->mDisplay;
    // Marked as read so FindDeviceWithFormats does no search for it.
    device.mFormatsRead = true;
    device.mConfig = record->mConfig;
    device.mSurface = record->mSurface;
    device.mPbuffer = pbuffer;
    const GLDevice handle = state.mNextHandle++;
    state.mDevices.emplace(handle, device);
    return handle;
}

bool ReleasePbufferDevice(GLPbuffer pbuffer, GLDevice device)
{
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    const DeviceRecord* record = FindDevice(state, device);
    // Only a device made for this very pbuffer is erased, at once and whatever its use count; the
    // surface stays with the pbuffer.
    if (pbuffer == 0 || !record || record->mPbuffer != pbuffer)
    {
        return false;
    }
    state.mDevices.erase(device);
    return true;
}

bool DestroyPbuffer(GLPbuffer pbuffer)
{
    const Egl::Library* egl = Egl::GetLibrary();
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    const PbufferRecord* record = FindPbuffer(state, pbuffer);
    if (!egl || !record)
    {
        return false;
    }
    if (egl->GetCurrentSurface(EGL_DRAW) == record->mSurface)
    {
        ReleaseCurrent(*egl);
    }
    // The record is erased even when EGL fails to destroy the surface.
    const bool destroyed = egl->DestroySurface(record->mDisplay, record->mSurface) == EGL_TRUE;
    // The pbuffer's devices stay but lose the surface, so making them current or swapping them
    // fails afterwards.
    for (auto& [handle, device] : state.mDevices)
    {
        if (device.mPbuffer == pbuffer)
        {
            device.mSurface = EGL_NO_SURFACE;
        }
    }
    state.mPbuffers.erase(pbuffer);
    return destroyed;
}

bool MakePbufferCurrent(GLPbuffer pbuffer)
{
    const Egl::Library* egl = Egl::GetLibrary();
    GLState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    if (!egl || !FindPbuffer(state, pbuffer))
    {
        return false;
    }
    // Uses the first device of the pbuffer, in handle order, whose last context still exists, so a
    // context must already have been made current on one of its devices.
    for (auto& [handle, device] : state.mDevices)
    {
        auto context = state.mContexts.find(device.mLastContext);
        if (device.mPbuffer == pbuffer && context != state.mContexts.end())
        {
            return MakeCurrent(*egl, device, context->first, context->second);
        }
    }
    return false;
}

}
