#pragma once

#include "foundation/core/String.h"

#include <atomic>
#include <string>
#include <string_view>

namespace Updater
{

class UpdaterApp;
class Watchdog;
class UpdateClient;

// The updater's progress window as a console: titles and status texts go to
// standard output as lines (a text is written again only once it changed), the progress to a bar on standard error when that is a
// terminal (nothing when it is not), message boxes to standard error, and a
// question is answered from the terminal, or "cancel" without one. The application
// reaches the user only through this object; one global pointer names it. Texts
// carry names and messages from outside, so each reaches the person in its shown
// form (ShownText): its lines kept, every other control character escaped.
class UpdaterWindow
{
public:
    static constexpr const char16_t* ProductName = u"Tarnby Updater";

    explicit UpdaterWindow(UpdaterApp* application);
    virtual ~UpdaterWindow();
    UpdaterWindow(const UpdaterWindow&) = delete;
    UpdaterWindow& operator=(const UpdaterWindow&) = delete;

    // The window of the process; null without one.
    static UpdaterWindow* GetInstance();

    // Logs "Application Initialization" to the updater log, keeps the language,
    // the client and the flags and sets the title; true.
    virtual bool Initialize(int showFlag, const Wm3::String& commandLine, Watchdog* platform,
        const Wm3::String& language, const Wm3::String& title, UpdateClient* client, bool withButton,
        bool confirmSkip);
    virtual void WaitClosed();
    virtual int GetResultCode() const { return mResultCode; }
    // False once the window is closed.
    virtual bool Step() { return !mClosed; }
    virtual void SetTitleText(std::u16string_view text);
    virtual void SetInfoText(std::u16string_view) {}
    virtual void StopTimer() {}
    // Keeps the fraction clamped to [0, 1] and draws it.
    virtual void SetProgress(float fraction);
    virtual void SetStatusText(std::u16string_view text);
    // Formats the wide format (System::FormatWide: %S takes UTF-8 text) into at most
    // 1023 characters, writes them to the updater log and to standard output, and
    // answers their number.
    virtual int PrintMessage(const char16_t* format, ...);
    virtual void SetVisible(bool visible);
    // A non-empty title gives the caption title + " " + the product name.
    virtual void SetWindowTitle(const Wm3::String& title);
    // Marks the application's dialog open while it asks; true when confirmed.
    virtual bool AskOkCancel(const Wm3::String& caption, const Wm3::String& text, bool warning);
    virtual void ShowMessage(std::u16string_view text, bool errorIcon);
    // The text after the system's description of the last error: shown while the
    // window is visible, else written to the updater log.
    virtual void LastErrorMessage(std::u16string_view text);

    float GetProgress() const { return mProgress; }
    const std::u16string& GetWindowTitle() const { return mWindowTitle; }
    const Wm3::String& GetLanguage() const { return mLanguage; }
    bool IsInitialised() const { return mInitialised; }
    bool HasButton() const { return mWithButton; }
    static bool IsVisible();

protected:
    UpdaterApp* GetApplication() const { return mApplication; }
    bool ConfirmsSkip() const { return mConfirmSkip; }
    // Set by WaitClosed; any thread may ask.
    bool IsClosed() const { return mClosed; }
    // Keeps the fraction clamped to [0, 1] without drawing it.
    void KeepProgress(float fraction);
    // The system's text for the error number (strerror's).
    virtual std::u16string DescribeError(int error) const;

private:
    void PrintLine(std::u16string_view text);
    // Writes UTF-8 text to standard output, keeping the progress bar below it.
    void Print(const std::string& text);
    void DrawBar();
    void ClearBar();

    Wm3::String mLanguage;
    UpdaterApp* mApplication;
    float mProgress = 0.0f;
    UpdateClient* mClient = nullptr;
    std::u16string mWindowTitle = ProductName;
    // The texts written last.
    std::u16string mTitleText;
    std::u16string mStatusText;
    std::atomic<bool> mClosed{false};
    int mResultCode = 0;
    bool mInitialised = false;
    bool mWithButton = true;
    bool mConfirmSkip = true;
    bool mBarShown = false;
    bool mTerminal;
};

// Shows the text through the window of the process; nothing without one.
void ShowUpdaterMessage(std::u16string_view text, bool errorIcon);

}
