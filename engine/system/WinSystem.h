#pragma once

#include "foundation/core/Array.h"
#include "foundation/services/System.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace Wm3
{

class HardwareInfo;

// The system over the platform layer: the window and its procedure, worker
// threads, processes, addresses opened in the browser, message boxes, the cursor,
// the desktop and font folders and the display-mode accessors. It stays abstract:
// the renderer's system adds the run loop and the renderer.
class WinSystem : public System
{
public:
    // Takes the hardware information singleton, which the system then owns.
    WinSystem();
    // Destroys the window (without quitting), deletes the hardware information and
    // lets listed threads run on unwatched.
    ~WinSystem() override;

    // System::Initialize, then the window title (the text "windowtitle"), the
    // window class name ("-", the game name, "-" and the option "edition" appended
    // to the process-wide name) and the window class.
    bool Initialize(FileLocator* locator, CommandLine* commandLine, TextTable* textTable, FrameHook* frameHook,
        Application* application) override;
    // Destroys an old window (without quitting) and creates one whose client area
    // has the display mode's size: frameless and untitled in fullscreen mode, else
    // with caption, system menu and minimize box and the title. True when a window
    // exists.
    bool CreateWindow();

    // The procedure of the system's window class: WM_DESTROY quits, the background
    // is never erased, and in fullscreen mode the system commands that would leave
    // the game (task switching, the window menu, the screen saver, monitor power,
    // context help, hot keys) are swallowed.
    static std::intptr_t WindowProc(Platform::WindowHandle window, unsigned int message, std::uintptr_t wParam,
        std::intptr_t lParam);
    // "QuorvistaGame" and what Initialize appended, process-wide.
    static const std::u16string& GetWindowClassName();

    Platform::WindowHandle GetWindow() const { return mWindow; }
    const std::u16string& GetWindowTitle() const { return mWindowTitle; }
    HardwareInfo* GetHardwareInfo() const { return mHardwareInfo; }

    String GetCommandLine() override;
    CommandLine* GetCommandLineObject() override { return mCommandLine; }
    // Bytes from the operating system's random source.
    void GetEntropySeed(Array<unsigned char>& bytes) override;
    bool StartThread(ThreadFunction function, void* argument) override;
    void LowerThreadPriorities() override;
    void Sleep(int milliseconds) override;
    void WaitForThreads() override;
    // Posts the quit message with exit code 0.
    void Quit() override;
    bool Execute(const String& commandLine, int* processId) override;
    // Ends the process at once with exit code 0.
    bool Kill(int processId) override;
    bool WaitForProcess(int processId, int timeout, int* exitCode) override;
    void ShowMessage(const String& caption, const String& text) override;
    // Only http and https addresses are opened; anything else is refused with a log
    // line. Whether the browser is shown is the desktop's choice.
    void OpenUrl(const String& url, bool shown) override;
    void CenterCursor() override;
    // Leaves the cursor alone while the application freezes it, and in windowed
    // mode unless the application asks for refreshes.
    void SetCursorVisible(bool visible) override;
    // The "Desktop" value of the user's shell folders, '\' turned into '/', with a
    // '/' appended; empty when it is missing or empty.
    String GetDesktopFolder() override;
    String GetSystemTimeString() override;
    // The system's font folder.
    void GetFontFolders(Array<String>& folders) override;
    // A fullscreen mode without a screen ratio takes the desktop's, when known.
    void SetDisplayMode(const DisplayMode& mode, const FrameBufferSettings& settings) override;
    int GetWidth() const override { return mDisplayMode.mWidth; }
    int GetHeight() const override { return mDisplayMode.mHeight; }
    float GetScreenRatio() const override { return mDisplayMode.mScreenRatio; }
    // (width / height) / screen ratio.
    float GetPixelAspect() const override;
    bool IsMinimized() const override { return mMinimized; }
    int QueryRaceValue() override { return 0; }

protected:
    HardwareInfo* mHardwareInfo;
    CommandLine* mCommandLine = nullptr;
    Platform::WindowHandle mWindow = 0;
    std::u16string mWindowTitle;
    Array<Platform::Thread*> mThreads;
};

}
