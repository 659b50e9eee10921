/*
 * Drives the OpenGL application's life cycle on Windows. Run sets things up in a fixed order: the
 * fullscreen switch comes before the window so the window is made at the chosen mode; then the
 * texture manager and a renderer that chooses its own pixel format; then adjustments that need the
 * renderer's context. After that it runs the configuration check, shows the window, starts the
 * application and enters the message loop. CheckConfiguration queries the current context and
 * collects its findings in two ReportText buffers, problems and information. Any problem fails the
 * check, and RefuseConfiguration then tells the user and tears the window, renderer and input
 * down.
 */
#include "renderer/opengl/WglSystem.h"

#include "foundation/core/String.h"
#include "foundation/advertising/AdRendererReceiver.h"
#include "foundation/application/Application.h"
#include "foundation/application/FrameHook.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/TextTable.h"
#include "texturing/Options.h"
#include "texturing/TextureManagerImpl.h"
#include "platform/MessageBox.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WglRenderer.h"
#include "system/WideText.h"
#include "system/ZelFullscreen.h"

#include <string>

namespace Wm3
{

namespace
{

// The report's lines, built the way the check words them.
class ReportText
{
public:
    ReportText& operator<<(const char* text)
    {
        mText += text;
        return *this;
    }
    ReportText& operator<<(long long number)
    {
        // Numbers, GLenum codes among them, are written in decimal.
        mText += std::to_string(number);
        return *this;
    }
    bool IsEmpty() const { return mText.empty(); }
    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

// Reads one integer state of the current context; if the query writes nothing, the answer is 0.
int GetInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Every size from 32 to 256 in both directions, in RGBA, luminance and alpha, on
// the proxy target: the first refusal is a problem.
void TestTextureFormats(ReportText& problems, ReportText& information)
{
    // The internal format equals the pixel format. Exponents 5 to 8 give sides of 32, 64, 128 and
    // 256, so there are 3 × 16 = 48 proxy uploads. The first GL error stops the test, so the
    // information line is added only when every upload passes.
    static constexpr GLenum FORMATS[] = {GL_RGBA, GL_LUMINANCE, GL_ALPHA};
    for (const GLenum format : FORMATS)
    {
        for (int heightExponent = 5; heightExponent <= 8; ++heightExponent)
        {
            for (int widthExponent = 5; widthExponent <= 8; ++widthExponent)
            {
                const int width = 1 << widthExponent;
                const int height = 1 << heightExponent;
                glTexImage2D(GL_PROXY_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                    GL_UNSIGNED_BYTE, nullptr);
                const GLenum error = glGetError();
                if (error != GL_NO_ERROR)
                {
                    problems << "texture size " << width << "x" << height << ", format=" << format
                             << " not allowed, glerror=" << error << "\n";
                    return;
                }
            }
        }
    }
    information << "passed texture format test\n";
}

}

WglSystem::~WglSystem()
{
    delete mRenderer;
    mRenderer = nullptr;
}

Renderer* WglSystem::GetRenderer()
{
    return mRenderer;
}

int WglSystem::Run(int argument)
{
    // Done before the window exists. On failure SwitchToFullscreen clears mFullscreen, so the
    // window is made for windowed mode.
    if (mDisplayMode.mFullscreen)
    {
        SwitchToFullscreen();
    }
    LogDebug("creating window");
    if (!CreateWindow())
    {
        LogError("creating window failed");
        return -1;
    }
    LogDebug("creating window finished");
    LogDebug("creating gl renderer");
    // Handed to the renderer, which deletes it.
    auto* textures = new TextureManagerImpl(Options::GetTextureQuality(), true);
    // Pixel format 0 makes the renderer load the extension entry points, so the compression check
    // below reflects this context's driver.
    mRenderer = new WglRenderer(mWindow, mFrameBufferSettings, mDisplayMode.mWidth, mDisplayMode.mHeight, textures, 0);
    if (!glCompressedTexImage2D)
    {
        LogWarning("texture compression not supported by hardware");
        textures->SetKeepCompressed(false);
    }
    // The maximum size and shader setting are applied only to a working renderer; a failed one is
    // reported by CheckConfiguration.
    if (mRenderer->IsInitialized())
    {
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        textures->SetMaximumSize(maxSize);
        mRenderer->EnableShaderEffects(false);
    }

    String report;
    if (!CheckConfiguration(report))
    {
        // After this the window and renderer are gone, and GetRenderer answers null.
        RefuseConfiguration(report);
        return 1;
    }
    LogInfo("CheckConfiguration successfully, %s", report.GetText());
    LogDebug("displaying window");
    Platform::ShowWindow(mWindow, Platform::SW_SHOW);
    Platform::UpdateWindow(mWindow);

    if (AdRendererReceiver* ads = mApplication ? mApplication->GetAdManager() : nullptr)
    {
        ads->SetRenderer(mRenderer);
    }
    // The loop runs only when an application exists and its Start succeeds; in every case the
    // input manager is deleted and 0 is returned.
    if (mApplication && mApplication->Start(argument))
    {
        RunMessageLoop();
    }
    LogDebug("cleaning wglsystem");
    DeleteInputManager();
    return 0;
}

void WglSystem::SwitchToFullscreen()
{
    LogDebug("switching to fullscreen mode");
    ZelFullscreen modes;
    // The mode FindMode answers is the one that gets set; mDisplayMode keeps the configured
    // values.
    const DisplayMode mode = modes.FindMode(mDisplayMode.mWidth, mDisplayMode.mHeight, true,
        mDisplayMode.mBitsPerPixel, mDisplayMode.mRefreshRate, mDisplayMode.mScreenRatio);
    if (!modes.SetMode(mode.mWidth, mode.mHeight, true, mode.mBitsPerPixel, mode.mRefreshRate, mode.mScreenRatio))
    {
        LogError("switching to fullscreen mode failed");
        mDisplayMode.mFullscreen = false;
    }
    LogDebug("switching to fullscreen mode finished");
}

void WglSystem::RefuseConfiguration(const String& report)
{
    std::u16string text;
    if (mTextTable)
    {
        // Without a text table the heading is empty and the box shows only the report after the
        // blank lines.
        mTextTable->GetText(text, "systeminsufficient");
    }
    std::u16string wideReport;
    NarrowToWide(report.GetText(), wideReport);
    LogError("CheckConfiguration failed, %s", report.GetText());
    Platform::ShowMessageBox(0, ToUtf8(mWindowTitle), ToUtf8(text + u"\n\n" + wideReport));
    // Forgotten first, so that its WM_DESTROY does not quit.
    const Platform::WindowHandle window = mWindow;
    mWindow = 0;
    Platform::DestroyWindow(window);
    delete mRenderer;
    mRenderer = nullptr;
    DeleteInputManager();
}

void WglSystem::RunMessageLoop()
{
    // Each run takes a new lap slot. Its first reading is discarded here, so the first frame's
    // time counts from the start of the loop.
    const int lapSlot = mLapSlots++;
    mTimer.GetLapTime(lapSlot);
    SynchronizeInputClock();
    LogDebug("starting runloop");
    for (;;)
    {
        SyncMessageLoop();
        Platform::Message message;
        // At most one message is dispatched per pass before going round again. The frame hook, the
        // update and the input run only once the queue is empty.
        if (Platform::PeekMessage(message))
        {
            if (message.mMessage == Platform::WM_QUIT)
            {
                return;
            }
            Platform::DispatchMessage(message);
            continue;
        }
        if (mFrameHook)
        {
            mFrameHook->Tick();
        }
        // mApplication is non-null here, since Run enters the loop only after its Start succeeds.
        const double frameTime = mTimer.GetLapTime(lapSlot);
        mApplication->Update(frameTime);
        UpdateInput();
    }
}

bool WglSystem::CheckConfiguration(String& report)
{
    ReportText problems;
    ReportText information;
    // Without a working renderer there is no context to query, so this is the only finding.
    if (!mRenderer || !mRenderer->IsInitialized())
    {
        problems << "OpenGL Device could not be created \n";
    }
    else
    {
        // These read the context the renderer made current in its constructor.
        const int red = GetInteger(GL_RED_BITS);
        const int green = GetInteger(GL_GREEN_BITS);
        const int blue = GetInteger(GL_BLUE_BITS);
        const int alpha = GetInteger(GL_ALPHA_BITS);
        const int depth = GetInteger(GL_DEPTH_BITS);
        const int stencil = GetInteger(GL_STENCIL_BITS);
        const int accumulation[3] = {GetInteger(GL_ACCUM_RED_BITS), GetInteger(GL_ACCUM_GREEN_BITS),
            GetInteger(GL_ACCUM_BLUE_BITS)};
        // A missing stencil buffer, depth buffer or any colour channel is a problem; alpha and
        // accumulation bits are only reported.
        if (stencil > 0)
        {
            information << "stencil buffer bits: " << stencil << "\n";
        }
        else
        {
            problems << "no stencil buffer available\n";
        }
        if (depth > 0)
        {
            information << "depth buffer bits: " << depth << "\n";
        }
        else
        {
            problems << "no depth buffer available\n";
        }
        for (const int bits : {red, green, blue})
        {
            if (bits > 0)
            {
                information << "color channel[" << bits << "] bits: " << bits << "\n";
            }
            else
            {
                problems << "no color buffer available\n";
            }
        }
        information << "alpha channel bits: " << alpha << "\n";
        for (const int bits : accumulation)
        {
            if (bits > 0)
            {
                information << "accum channel[" << bits << "] bits: " << bits << "\n";
            }
            else
            {
                information << "no accumulation buffer available\n";
            }
        }

        // Multitexturing needs both entry points and at least two units; for example, one unit is
        // a problem.
        if (glActiveTextureARB && glClientActiveTextureARB)
        {
            const int units = GetInteger(GL_MAX_TEXTURE_UNITS_ARB);
            if (units >= 2)
            {
                information << "texture units: " << units << "\n";
            }
            else
            {
                problems << "not enough texture units: " << units << "\n";
            }
        }
        else
        {
            problems << "multitexturing not supported\n";
        }
        const int maxSize = GetInteger(GL_MAX_TEXTURE_SIZE);
        // 256 is also the largest side the format test tries.
        if (maxSize >= 256)
        {
            information << "max texture size: " << maxSize << "\n";
        }
        else
        {
            problems << "max texture size too small: " << maxSize << "\n";
        }
        TestTextureFormats(problems, information);

        // Level 0 is a problem and levels 1 to 3 are only reported; any other value adds nothing.
        switch (mRenderer->GetCapabilityLevel())
        {
        case 0:
            problems << "Driver too old, rendering not supported \n";
            break;
        case 1:
            information << "Problematic driver, Rendering will most likely not be pretty, using fallbacks \n";
            break;
        case 2:
            information << "Basic rendering features supported by driver, using some fallbacks \n";
            break;
        case 3:
            information << "Advanced rendering features supported by driver \n";
            break;
        default:
            break;
        }
        const int major = mRenderer->GetMajorVersion();
        const int minor = mRenderer->GetMinorVersion();
        information << "OpenGL Version found: " << major << "." << minor << "\n";
        // Only version 1.0 fails; for example, 1.1 passes.
        if (major == 1 && minor == 0)
        {
            problems << "OpenGL Version : " << major << "." << minor << "\n";
        }
        information << mRenderer->GetExtensionsString() << "\n";
    }

    // A failed report is the heading, the problems, a blank line, then the information.
    if (!problems.IsEmpty())
    {
        report = String(("System configuration insufficient!\n" + problems.GetText() + "\n" + information.GetText())
                            .c_str());
        return false;
    }
    report = String(("System configuration ok\n" + information.GetText()).c_str());
    return true;
}

}
