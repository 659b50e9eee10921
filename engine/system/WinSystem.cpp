/*
 * Runs the engine on Windows through the platform layer. Initialize registers a window class, and
 * CreateWindow opens the window and rebuilds the input manager and input state. The window
 * procedure turns key and character messages into KeyEvents for the application. It reaches the
 * system only through gsWindowSystem, which must be the singleton with a live window, so
 * Initialize has to succeed before CreateWindow. Threads started here are joined by WaitForThreads
 * or detached on destruction.
 */
#include "system/WinSystem.h"

#include "foundation/application/CommandLine.h"
#include "foundation/hardware/HardwareInfo.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/TextTable.h"
#include "foundation/time/UtcTime.h"
#include "platform/Display.h"
#include "platform/KeyboardLayout.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "system/ContinueGameWindow.h"
#include "system/WideText.h"
#include "system/input/ApplicationTime.h"
#include "system/input/InputState.h"
#include "system/input/KeyEvent.h"
#include "system/input/KeyTable.h"
#include "system/input/WinInputManager.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// Sections: construction and initialization; window; input; threads; processes;
// shell and message box; cursor; folders and time; display mode and minimising.

namespace Wm3
{

namespace
{

// The system whose window the window procedure serves: set by a successful
// initialization, cleared by the destructor.
WinSystem* gsWindowSystem = nullptr;

std::u16string& WindowClassName()
{
    // Allocated once and never deleted, so the name stays valid through static destruction.
    // Initialize appends the game and edition to it.
    static std::u16string* sName = new std::u16string(u"QuorvistaGame");
    return *sName;
}

bool IsSwallowedInFullscreen(std::uintptr_t command)
{
    // The low four bits of a WM_SYSCOMMAND code are used by the system, so they are masked off
    // before matching.
    switch (command & 0xFFF0)
    {
    case Platform::SC_NEXTWINDOW:
    case Platform::SC_PREVWINDOW:
    case Platform::SC_KEYMENU:
    case Platform::SC_TASKLIST:
    case Platform::SC_SCREENSAVE:
    case Platform::SC_HOTKEY:
    case Platform::SC_MONITORPOWER:
    case Platform::SC_CONTEXTHELP:
        return true;
    default:
        return false;
    }
}

}

// ---- construction and initialization ----------------------------------------

WinSystem::WinSystem()
    : mHardwareInfo(HardwareInfo::GetInstance()), mThreads(0, 1)
{
}

WinSystem::~WinSystem()
{
    // Cleared first so the window procedure hands every message from the teardown below to the
    // default procedure.
    if (gsWindowSystem == this)
    {
        gsWindowSystem = nullptr;
    }
    delete mContinueWindow;
    mContinueWindow = nullptr;
    DeleteInputManager();
    if (mWindow)
    {
        const Platform::WindowHandle window = mWindow;
        // The handle is zeroed before the window is destroyed, so its WM_DESTROY cannot post a
        // quit.
        mWindow = 0;
        Platform::DestroyWindow(window);
    }
    delete mHardwareInfo;
    mHardwareInfo = nullptr;
    // Threads still listed are detached, not joined; call WaitForThreads first to wait for them.
    for (int i = 0; i < mThreads.GetQuantity(); ++i)
    {
        Platform::DetachThread(mThreads[i]);
    }
}

bool WinSystem::Initialize(FileLocator* locator, CommandLine* commandLine, TextTable* textTable,
    FrameHook* frameHook, Application* application)
{
    // The base checks the singleton and the installation id; if it fails, gsWindowSystem stays
    // unset and no class is registered.
    if (!System::Initialize(locator, commandLine, textTable, frameHook, application))
    {
        LogError("WinSystem::Initialize: Parent::Initialize failed");
        return false;
    }
    gsWindowSystem = this;
    mWindowTitle.clear();
    if (mTextTable)
    {
        mTextTable->GetText(mWindowTitle, "windowtitle");
    }
    String edition;
    // The command line is non-null here, since the base fails without it. With game "demo" and no
    // edition, the class name gains "-demo-".
    commandLine->GetOption("edition", edition, 0);
    std::u16string& className = WindowClassName();
    className += u"-" + ToWide(mGameName) + u"-" + ToWide(edition);
    Platform::RegisterWindowClass(ToUtf8(className), &WinSystem::WindowProc);
    mCommandLine = commandLine;
    return true;
}

const std::u16string& WinSystem::GetWindowClassName()
{
    return WindowClassName();
}

// ---- window -------------------------------------------------------------------

bool WinSystem::CreateWindow()
{
    if (mWindow)
    {
        // Forgotten first, so that its WM_DESTROY does not quit the application.
        const Platform::WindowHandle old = mWindow;
        mWindow = 0;
        Platform::DestroyWindow(old);
    }
    // A fullscreen window gets no title and the fullscreen style. The size comes from the current
    // display mode, so SetDisplayMode goes first.
    const bool fullscreen = mDisplayMode.mFullscreen;
    mWindow = Platform::CreateWindow(ToUtf8(WindowClassName()), fullscreen ? std::string() : ToUtf8(mWindowTitle),
        fullscreen ? Platform::WindowStyle::Fullscreen : Platform::WindowStyle::Framed, mDisplayMode.mWidth,
        mDisplayMode.mHeight);
    if (!Platform::IsWindow(mWindow))
    {
        mWindow = 0;
        LogError("WinSystem::CreateWindow: creating window failed");
        return false;
    }
    // Input is rebuilt with each window because the input manager is constructed on the window
    // handle.
    CreateInputSource();
    LogInfo("WinSystem::CreateWindow: creating window successfully finished");
    return true;
}

std::intptr_t WinSystem::WindowProc(Platform::WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam)
{
    WinSystem* system = gsWindowSystem;
    // mWindow is assigned only after Platform::CreateWindow returns, so messages sent during
    // creation get the default handling.
    if (!system || GetSingleton() != system || !system->mWindow)
    {
        return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
    switch (message)
    {
    case Platform::WM_DESTROY:
        // Closing the window ends the message loop; CreateWindow and the destructor zero mWindow
        // first to avoid this when replacing or tearing down.
        Platform::PostQuitMessage(0);
        return 0;
    case Platform::WM_ERASEBKGND:
        // Nonzero tells the system the background is erased, so it is never painted over.
        return 1;
    case Platform::WM_KEYDOWN:
    case Platform::WM_KEYUP:
    {
        // The up bit of lParam is set for a release. Pressing a letter posts its press from
        // WM_CHAR and its release from WM_KEYUP, while a non-character key posts both here.
        const bool pressed = (static_cast<std::uint64_t>(lParam) & Platform::KF_UP_BIT) == 0;
        const char16_t character = system->CharFromVirtualKey(static_cast<int>(wParam & 0xFFFF));
        const int key = system->KeyFromVirtualKey(static_cast<int>(wParam));
        // The character message that follows posts the press of a character key.
        if (!(pressed && system->KeyFromChar(character) == KeyTable::CharacterKey))
        {
            system->PostKeyEvent(character, key, pressed);
        }
        return 0;
    }
    case Platform::WM_CHAR:
    {
        const char16_t character = static_cast<char16_t>(wParam & 0xFFFF);
        if (system->KeyFromChar(character) == KeyTable::CharacterKey)
        {
            system->PostKeyEvent(character, KeyTable::CharacterKey,
                (static_cast<std::uint64_t>(lParam) & Platform::KF_UP_BIT) == 0);
        }
        return 0;
    }
    case Platform::WM_SYSCOMMAND:
    {
        DisplayMode mode;
        FrameBufferSettings settings;
        system->GetDisplayMode(mode, settings);
        // In fullscreen, task switching, the menu key, the screen saver, monitor power and the
        // like are swallowed; windowed, they pass through.
        if (mode.mFullscreen && IsSwallowedInFullscreen(wParam))
        {
            return 0;
        }
        return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
    default:
        return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

// ---- input --------------------------------------------------------------------

int WinSystem::KeyFromScanCode(int scanCode)
{
    return KeyTable::Lookup(scanCode & 0xFF, KeyTable::ScanCode, KeyTable::EngineKey, KeyTable::CharacterKey);
}

int WinSystem::KeyFromVirtualKey(int virtualKey)
{
    return KeyTable::Lookup(virtualKey, KeyTable::VirtualKey, KeyTable::EngineKey, KeyTable::CharacterKey);
}

int WinSystem::KeyFromChar(int character)
{
    return KeyTable::Lookup(character & 0xFFFF, KeyTable::Character, KeyTable::EngineKey, KeyTable::CharacterKey);
}

int WinSystem::ScanCodeFromKey(int device, int key)
{
    if (device == 1)
    {
        // Device 1 maps keys 19 to 23 onto codes 0 to 4, so key 21 gives 2; any other key there
        // gives -1.
        return key >= 19 && key <= 23 ? key - 19 : -1;
    }
    return KeyTable::Lookup(key, KeyTable::EngineKey, KeyTable::ScanCode, 0);
}

int WinSystem::ScanCodeFromVirtualKey(int virtualKey)
{
    const int low = virtualKey & 0xFF;
    // Only ASCII digits and letters are translated; every other virtual key answers 0.
    const bool letterOrDigit = (low >= 48 && low <= 57) || (low >= 65 && low <= 90) || (low >= 97 && low <= 122);
    return letterOrDigit ? KeyTable::Lookup(low, KeyTable::VirtualKey, KeyTable::ScanCode, 0) : 0;
}

char16_t WinSystem::CharFromVirtualKey(int virtualKey)
{
    return Platform::CharFromVirtualKey(static_cast<unsigned int>(virtualKey));
}

char16_t WinSystem::CharFromScanCode(int scanCode)
{
    return CharFromVirtualKey(
        static_cast<int>(Platform::VirtualKeyFromScanCode(static_cast<unsigned int>(scanCode & 0xFF))));
}

void WinSystem::CreateInputSource()
{
    LogInfo("WinSystem: Creating DirectInput source");
    // The old manager is deleted before the old input state, so no manager is left holding the
    // deleted state as a listener.
    DeleteInputManager();
    mInputManager = new WinInputManager(mWindow);
    mInputManager->CreateDevices();
    mInputManager->EnableDefaults();
    delete mInputState;
    mInputState = new InputState;
    // The new state is registered as the manager's listener; UpdateInput later applies its events.
    mInputManager->AddListener(mInputState);
}

int WinSystem::GetInputDeviceCount()
{
    return mInputManager ? mInputManager->GetKeyboards().GetQuantity() : 0;
}

void WinSystem::SynchronizeInputClock()
{
    if (mInputManager)
    {
        mInputManager->Calibrate();
    }
}

void WinSystem::PostKeyEvent(char16_t character, int key, bool pressed)
{
    // The key event carries a mouse event at the origin. If either object cannot be created, the
    // key is dropped. Delivery is synchronous, through CallApplicationSlot42.
    SmartPointer<MouseEvent> mouse(static_cast<MouseEvent*>(Object::CreateFromRtti(MouseEvent::ClassType())));
    SmartPointer<KeyEvent> event(static_cast<KeyEvent*>(Object::CreateFromRtti(KeyEvent::ClassType())));
    if (!mouse || !event)
    {
        return;
    }
    mouse->SetPosition(0.0f, 0.0f);
    event->Set(0, key, character, pressed, mouse);
    CallApplicationSlot42(event);
}

void WinSystem::UpdateInput()
{
    // Mouse events are processed and queued events are applied up to the current application time
    // before the manager is polled.
    if (mInputState)
    {
        mInputState->ProcessMouseEvents();
        mInputState->ApplyEventsUntil(GetApplicationTime());
    }
    if (mInputManager)
    {
        mInputManager->Update();
    }
}

void WinSystem::DeleteInputManager()
{
    delete mInputManager;
    mInputManager = nullptr;
}

// ---- threads ------------------------------------------------------------------

bool WinSystem::StartThread(ThreadFunction function, void* argument)
{
    // Threads are kept so WaitForThreads can join them and the destructor can detach the rest.
    Platform::Thread* thread = Platform::StartThread(function, argument);
    if (!thread)
    {
        LogError("Error: could not create thread");
        return false;
    }
    mThreads.Append(thread);
    return true;
}

void WinSystem::LowerThreadPriorities()
{
    for (int i = 0; i < mThreads.GetQuantity(); ++i)
    {
        Platform::LowerThreadPriority(mThreads[i]);
    }
}

void WinSystem::Sleep(int milliseconds)
{
    // Zero or negative yields the time slice instead of sleeping; this is what SyncMessageLoop's
    // Sleep(0) does here.
    if (milliseconds <= 0)
    {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void WinSystem::WaitForThreads()
{
    if (mThreads.GetQuantity() == 0)
    {
        return;
    }
    LogDebug("WinSystem: Waiting for thread termination");
    for (int i = 0; i < mThreads.GetQuantity(); ++i)
    {
        Platform::JoinThread(mThreads[i]);
    }
    // The list is emptied after joining, so the destructor has nothing left to detach.
    mThreads.RemoveAll();
    LogDebug("WinSystem: All threads terminated");
}

void WinSystem::Quit()
{
    Platform::PostQuitMessage(0);
}

// ---- processes ----------------------------------------------------------------

bool WinSystem::Execute(const String& commandLine, int* processId)
{
    CommandLine split(commandLine.GetText());
    std::vector<std::string> arguments;
    for (int i = 1; i < split.GetCount(); ++i)
    {
        arguments.emplace_back(split.GetArgument(i).GetText());
    }
    int started = 0;
    // A nonzero platform error fails the call; processId is written only on success.
    if (const int error = Platform::StartProcess(arguments, started))
    {
        LogError("Execute() failed, could not create process (%lu): %s", static_cast<unsigned long>(error),
            commandLine.GetText());
        return false;
    }
    if (processId)
    {
        *processId = started;
    }
    return true;
}

bool WinSystem::Kill(int processId)
{
    const int error = Platform::KillProcess(processId, 0);
    // ESRCH (no such process) and EPERM (not permitted) mean the process could not be reached; any
    // other nonzero error means it could not be ended.
    if (error == ESRCH || error == EPERM)
    {
        LogError("Kill() failed, could not open process (%lu)", static_cast<unsigned long>(error));
        return false;
    }
    if (error)
    {
        LogError("Kill() failed, could not terminate process (%lu)", static_cast<unsigned long>(error));
        return false;
    }
    return true;
}

bool WinSystem::WaitForProcess(int processId, int timeout, int* exitCode)
{
    // Polls once a second, with the timeout in milliseconds; a negative timeout waits forever.
    // With 2000 the process is queried at 0, 1000, 2000 and 3000 ms waited, failing at the last if
    // still running.
    int waited = 0;
    for (;;)
    {
        bool running = false;
        int code = 0;
        const int error = Platform::QueryProcess(processId, running, code);
        if (error == ESRCH || error == EPERM)
        {
            LogError("WaitForProcess() failed, could not open process (%lu)", static_cast<unsigned long>(error));
            return false;
        }
        if (error)
        {
            LogError("WaitForProcess() failed, could not obtain exit code (%lu)", static_cast<unsigned long>(error));
            return false;
        }
        if (!running)
        {
            if (exitCode)
            {
                *exitCode = code;
            }
            return true;
        }
        if (timeout >= 0 && waited > timeout)
        {
            LogInfo("WaitForProcess() failed, timeout occurred");
            return false;
        }
        Sleep(1000);
        waited += 1000;
    }
}

String WinSystem::GetCommandLine()
{
    const std::string commandLine = Platform::GetProcessCommandLine();
    return String(static_cast<int>(commandLine.size()), commandLine.data());
}

void WinSystem::GetEntropySeed(Array<unsigned char>& bytes)
{
    // An empty array requests nothing; a failing random source is only logged, and the caller
    // cannot tell.
    if (bytes.GetQuantity() > 0
        && !Platform::FillRandomBytes(bytes.GetArray(), static_cast<std::size_t>(bytes.GetQuantity())))
    {
        LogError("WinSystem::GetEntropySeed: the random source failed");
    }
}

// ---- shell and message box ----------------------------------------------------

void WinSystem::ShowMessage(const String& caption, const String& text)
{
    Platform::ShowMessageBox(mWindow, caption.GetText(), text.GetText());
}

void WinSystem::OpenUrl(const String& url, bool)
{
    // The second argument is ignored. EINVAL is how the platform reports an address that is
    // neither http nor https.
    LogInfo("open url: %s", url.GetText());
    const int error = Platform::OpenUrl(url.GetText());
    if (error == EINVAL)
    {
        LogError("OpenUrl() failed, only http and https addresses are opened");
    }
    else if (error)
    {
        LogError("OpenUrl() failed, could not start the browser (%lu)", static_cast<unsigned long>(error));
    }
}

// ---- cursor -------------------------------------------------------------------

void WinSystem::CenterCursor()
{
    int width = 0;
    int height = 0;
    // A 1280x720 client area puts the cursor at 640, 360; nothing happens if the size cannot be
    // read.
    if (Platform::GetClientSize(mWindow, width, height))
    {
        Platform::SetCursorPosition(mWindow, width / 2, height / 2);
    }
}

void WinSystem::SetCursorVisible(bool visible)
{
    // A frozen cursor never changes; in windowed mode it changes only with the refresh flag set.
    // The base state is updated only when the change is applied.
    if (GetCursorFreezeFlag() || (!mDisplayMode.mFullscreen && !GetCursorRefreshFlag()))
    {
        return;
    }
    System::SetCursorVisible(visible);
    Platform::SetCursorVisible(mWindow, visible);
}

// ---- folders and time ---------------------------------------------------------

String WinSystem::GetDesktopFolder()
{
    std::string folder;
    if (!Platform::ReadRegistryValue(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop",
            folder)
        || folder.empty())
    {
        return String();
    }
    String desktop(static_cast<int>(folder.size()), folder.data());
    // Backslashes become '/' and a trailing '/' is added, so names can be appended as for a search
    // path entry; a missing or empty value answers an empty string.
    desktop.ReplaceChar('\\', '/');
    desktop += '/';
    return desktop;
}

String WinSystem::GetSystemTimeString()
{
    const UtcTime now = UtcTime::Now();
    char text[64];
    // Fields are not zero-padded, so a minute of 7 prints as 7.
    std::snprintf(text, sizeof(text), "%d-%d-%d-%d-%d", now.mYear, now.mMonth, now.mDay, now.mHour, now.mMinute);
    return String(text);
}

void WinSystem::GetFontFolders(Array<String>& folders)
{
    folders.Append(Platform::GetFontFolder());
}

// ---- display mode and minimising ------------------------------------------------

void WinSystem::SetDisplayMode(const DisplayMode& mode, const FrameBufferSettings& settings)
{
    DisplayMode adjusted = mode;
    int desktopWidth = 0;
    int desktopHeight = 0;
    // A fullscreen mode without a ratio takes the desktop's: 1024x768 on a 1920x1080 desktop gets
    // 1.78, not the 1.33 the base would derive. Windowed modes leave the derivation to the base.
    if (adjusted.mFullscreen && adjusted.mScreenRatio == 0.0f && Platform::GetDesktopSize(desktopWidth, desktopHeight)
        && desktopHeight > 0)
    {
        adjusted.mScreenRatio = static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
    }
    System::SetDisplayMode(adjusted, settings);
}

float WinSystem::GetPixelAspect() const
{
    // Width over height divided by the screen ratio: 1024x768 shown at 16:9 gives 1.333 / 1.778 =
    // 0.75.
    return static_cast<float>(mDisplayMode.mWidth) / static_cast<float>(mDisplayMode.mHeight)
        / mDisplayMode.mScreenRatio;
}

bool WinSystem::SetMinimized(bool minimized)
{
    // Nothing changes when the platform refuses to minimise or restore the window.
    if (!Platform::ShowWindow(mWindow, minimized ? Platform::SW_MINIMIZE : Platform::SW_RESTORE))
    {
        return false;
    }
    mMinimized = minimized;
    if (minimized)
    {
        if (!mContinueWindow)
        {
            // At most one continue window exists. It is built from the picture path and the
            // command line kept by Initialize.
            mContinueWindow = new ContinueGameWindow(mContinueWindowPicture.GetText(), mCommandLine);
            mContinueWindow->Show();
        }
    }
    else if (mContinueWindow)
    {
        // The window's own button may be what restores: it is gone after this.
        ContinueGameWindow* window = mContinueWindow;
        mContinueWindow = nullptr;
        window->Close();
        delete window;
    }
    return true;
}

void WinSystem::SetContinueWindowPicture(const char* path)
{
    // A null path is stored as empty.
    mContinueWindowPicture = path ? path : "";
}

}
