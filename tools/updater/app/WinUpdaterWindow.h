#pragma once

#include "platform/Window.h"
#include "updater/app/UpdaterWindow.h"

#include <memory>
#include <string>

namespace Platform
{
class Thread;
}

namespace Updater
{

// The progress window on the desktop: a title text, a progress bar, a status text
// and one button (Skip, or Cancel during the first installation) over the picture
// "updater.bmp", in a window of the class "Updater-<game>-<edition>" ("-T" added
// when its own thread runs it); questions and messages are boxes on the display.
// Without a display it is the console window it derives from.
//
// Threads: the window thread owns its display connection and the window; texts,
// progress and visibility set by the main thread reach it through the
// ProgressWindow's state and wake-up. A click reaches the application only as
// RequestPlay and SetDialogOpen. When the thread cannot start, the window runs
// on the calling thread and Step handles its events. Either thread may show a box:
// each box has a connection of the calling thread's own. What the thread uses it
// shares with the window and keeps while it runs: a thread that does not end
// within the close's wait (a display that stopped answering) is left to run on
// alone, and never reaches the window or the application after that.
class WinUpdaterWindow : public UpdaterWindow
{
public:
    static constexpr int Width = 384;
    static constexpr int Height = 170;
    // The background's part that is shown, at the window's top left.
    static constexpr int BackgroundWidth = 384;
    static constexpr int BackgroundHeight = 60;
    // WaitClosed waits this many times this long (ms) for the window thread.
    static constexpr int CloseAttempts = 50;
    static constexpr int ClosePause = 100;
    // Step pauses this long (ms) after handling events on the main thread.
    static constexpr int StepPause = 100;

    // Where the controls lie in the client area: Width x (Height + the
    // background's height).
    struct Layout
    {
        int mWidth = 0;
        int mHeight = 0;
        Platform::ControlRectangle mTitleText;
        Platform::ControlRectangle mBar;
        Platform::ControlRectangle mStatusText;
        Platform::ControlRectangle mButton;
    };
    static Layout GetLayout(int backgroundHeight);
    // The window's top left on a work area of the size: centred, on the left half
    // of a work area more than twice as wide as high.
    static void PlaceOnWorkArea(int width, int height, int& x, int& y);
    // The language id of system texts: "de" 7, "en" 9, "fr" 12, "es" 10, "it" 16,
    // "no" 20, "rm" 512 (ignoring case); an empty language is "de"; any other 0,
    // the system's default.
    static int GetLanguageId(const Wm3::String& language);

    explicit WinUpdaterWindow(UpdaterApp* application);
    // Closes the window as WaitClosed does, waiting for its thread no longer.
    ~WinUpdaterWindow() override;

    // Opens the window, on its thread when it starts (else on the calling thread,
    // after logging "Window Thread failed to start."), or stays the console
    // without a display. False, after "Error on create window.", when the window
    // cannot be made. An empty language is "de".
    bool Initialize(int showFlag, const Wm3::String& commandLine, Watchdog* platform, const Wm3::String& language,
        const Wm3::String& title, UpdateClient* client, bool withButton, bool confirmSkip) override;
    // Closes the window, waiting for its thread as long as CloseAttempts x
    // ClosePause ("waiting ..." logged each time; a thread still running then is
    // left to end alone, after "Window Thread did not end."), and leaves it
    // uninitialised: a later Initialize opens it again.
    void WaitClosed() override;
    // Threaded: whether WaitClosed was not called yet (a window the user closed
    // ends only its thread). On the main thread: handles the waiting events; false
    // once the user closed the window ("Exit Programm").
    bool Step() override;
    void SetTitleText(std::u16string_view text) override;
    void SetInfoText(std::u16string_view text) override;
    // A fraction strictly between 0 and 1 fills the bar; any other animates it.
    void SetProgress(float fraction) override;
    void SetStatusText(std::u16string_view text) override;
    void SetVisible(bool visible) override;
    // A question without owner, with the warning or the information sign. On the
    // console when there is no display.
    bool AskOkCancel(const Wm3::String& caption, const Wm3::String& text, bool warning) override;
    // A message that belongs to the window, with its title as caption.
    void ShowMessage(std::u16string_view text, bool errorIcon) override;

    // Appends the system's text of the last error in the window's language, or
    // "0x%08x" with its number when that language's texts are not installed.
    void AppendLastError(std::u16string& text) const;

    bool IsOnDisplay() const { return mOnDisplay; }
    bool IsThreaded() const { return mThreaded; }

protected:
    // Starts the window thread; false when it cannot start.
    virtual bool StartWindowThread();
    // In the window's language, else the system's default.
    std::u16string DescribeError(int error) const override;

private:
    struct Shared;

    static unsigned int WindowThread(void* shared);
    // Tells the window thread to close and waits for it (see WaitClosed).
    void EndWindowThread();
    // What the window, as now set, shares with the thread that runs it (a thread
    // of its own when threaded).
    std::shared_ptr<Shared> MakeShared(bool threaded) const;
    std::string GetClassName(bool threaded) const;

    // Replaced by each Initialize; a thread left running keeps its own.
    std::shared_ptr<Shared> mShared;
    Platform::Thread* mThread = nullptr;
    int mLanguageId = 0;
    bool mOnDisplay = false;
    bool mThreaded = true;
};

}
