#pragma once

#include "foundation/core/Array.h"
#include "foundation/application/System.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace Wm3
{

class ContinueGameWindow;
class HardwareInfo;
class WinInputManager;

// The system over the platform layer: the window and its procedure (which turns
// keys and characters into key events for the application), the input devices,
// worker threads, processes, addresses opened in the browser, message boxes, the
// cursor, the desktop and font folders, the display-mode accessors and the
// minimised state with its continue-game window. It stays abstract: the
// renderer's system adds the run loop and the renderer.
class WinSystem : public System
{
public:
    // Takes the hardware information singleton, which the system then owns.
    WinSystem();
    // Closes the continue-game window, deletes the input manager, destroys the
    // window (without quitting), deletes the hardware information and lets listed
    // threads run on unwatched.
    ~WinSystem() override;

    // System::Initialize, then the window title (the text "windowtitle"), the
    // window class name ("-", the game name, "-" and the option "edition" appended
    // to the process-wide name) and the window class.
    bool Initialize(FileLocator* locator, CommandLine* commandLine, TextTable* textTable, FrameHook* frameHook,
        Application* application) override;
    // Destroys an old window (without quitting) and creates one whose client area
    // has the display mode's size: frameless and untitled in fullscreen mode, else
    // with caption, system menu and minimize box and the title; then the window's
    // input source. True when a window exists.
    bool CreateWindow();

    // The procedure of the system's window class: WM_DESTROY quits, the background
    // is never erased, key messages and characters become key events (a key whose
    // character has no engine key waits for its character message), and in
    // fullscreen mode the system commands that would leave the game (task
    // switching, the window menu, the screen saver, monitor power, context help,
    // hot keys) are swallowed.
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

    // ---- input ----
    // Table lookups (KeyTable): the low 8 bits of a scan code, the low 16 bits of a
    // character, 58 when there is no row.
    int KeyFromScanCode(int scanCode) override;
    int KeyFromVirtualKey(int virtualKey);
    int KeyFromChar(int character) override;
    // The scan code of an engine key, 0 for none; for the mouse (device 1) the
    // button number of keys 19-23, else -1.
    int ScanCodeFromKey(int device, int key) override;
    // Only for letters and digits (the low 8 bits 48-57, 65-90 or 97-122); 0 else.
    int ScanCodeFromVirtualKey(int virtualKey) override;
    // The keyboard layout's character of a virtual key, and of a scan code's key.
    char16_t CharFromVirtualKey(int virtualKey);
    char16_t CharFromScanCode(int scanCode) override;
    // Replaces the input manager by one for the window with its devices (the
    // defaults enabled) and gives it a new input state to feed.
    void CreateInputSource() override;
    int GetInputDeviceCount() override;
    void SynchronizeInputClock() override;
    // Hands the application a key event of the keyboard (device 0) with a mouse
    // event at (0, 0).
    void PostKeyEvent(char16_t character, int key, bool pressed);
    // The run loop's input step on every idle pass, after the application's
    // update: mouse changes become events, changes due by the application time are
    // applied, and the devices are polled for the next pass.
    void UpdateInput();
    // The run loop has ended: the input manager goes.
    void DeleteInputManager();
    WinInputManager* GetInputManager() const { return mInputManager; }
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
    // Minimises or restores the window; false, changing nothing else, when the
    // window was hidden. Minimising shows the continue-game window, restoring
    // closes it.
    bool SetMinimized(bool minimized) override;
    bool IsMinimized() const override { return mMinimized; }
    void SetContinueWindowPicture(const char* path) override;
    ContinueGameWindow* GetContinueWindow() const { return mContinueWindow; }
    int QueryRaceValue() override { return 0; }

protected:
    HardwareInfo* mHardwareInfo;
    WinInputManager* mInputManager = nullptr;
    ContinueGameWindow* mContinueWindow = nullptr;
    String mContinueWindowPicture;
    CommandLine* mCommandLine = nullptr;
    Platform::WindowHandle mWindow = 0;
    std::u16string mWindowTitle;
    Array<Platform::Thread*> mThreads;
};

}
