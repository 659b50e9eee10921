/*
 * Implements the console form of the updater window: titles and status lines go to standard
 * output, a text progress bar is drawn on standard error only when that is a terminal, and message
 * boxes and questions go through the platform's message-box calls. Every write to standard output
 * first erases the bar with a carriage return and an erase-line sequence, then redraws it, so the
 * bar stays on the last line. The constructor stores the object in a file-level pointer that
 * GetInstance and ShowUpdaterMessage read, and the destructor clears that pointer only if it still
 * names this object. Visibility is one process-wide flag, not a member.
 */
#include "updater/app/UpdaterWindow.h"

#include "foundation/application/System.h"
#include "platform/MessageBox.h"
#include "updater/app/UpdaterApp.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/text/EscapedText.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Updater
{

namespace
{

// Number of cells in the text bar: at progress 0.5, 20 cells are '#' and 20 are '.'.
constexpr int BarWidth = 40;
// The longest text PrintMessage writes, in UTF-16 units.
constexpr std::size_t MessageLength = 1023;

// Set by each constructor, so a later window replaces an earlier one.
UpdaterWindow* gsWindow = nullptr;
// Atomic so that the static IsVisible can read it from another thread without a lock.
std::atomic<bool> gsVisible{false};

}

UpdaterWindow::UpdaterWindow(UpdaterApp* application)
    : mApplication(application), mTerminal(Platform::IsStandardErrorTerminal())
{
    gsWindow = this;
}

UpdaterWindow::~UpdaterWindow()
{
    ClearBar();
    if (gsWindow == this)
    {
        gsWindow = nullptr;
    }
}

UpdaterWindow* UpdaterWindow::GetInstance()
{
    return gsWindow;
}

bool UpdaterWindow::IsVisible()
{
    return gsVisible;
}

bool UpdaterWindow::Initialize(int, const Wm3::String&, Watchdog*, const Wm3::String& language,
    const Wm3::String& title, UpdateClient* client, bool withButton, bool confirmSkip)
{
    WriteLog("Application Initialization");
    mLanguage = language;
    mClient = client;
    mWithButton = withButton;
    mConfirmSkip = confirmSkip;
    mClosed = false;
    mInitialised = true;
    SetWindowTitle(title);
    return true;
}

void UpdaterWindow::WaitClosed()
{
    ClearBar();
    mClosed = true;
    mInitialised = false;
}

void UpdaterWindow::SetTitleText(std::u16string_view text)
{
    // Only a changed text is printed, so a status repeated on every step writes one line.
    if (text != mTitleText)
    {
        mTitleText = text;
        PrintLine(text);
    }
}

void UpdaterWindow::SetStatusText(std::u16string_view text)
{
    if (text != mStatusText)
    {
        mStatusText = text;
        PrintLine(text);
    }
}

int UpdaterWindow::PrintMessage(const char16_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::u16string text = Wm3::System::FormatWideV(format, arguments);
    va_end(arguments);
    // Longer texts are cut to MessageLength units before they are logged, so the answer is never
    // above 1023.
    if (text.size() > MessageLength)
    {
        text.resize(MessageLength);
    }
    // An empty result reaches neither the log nor the output, and the answer is 0.
    if (text.empty())
    {
        return 0;
    }
    WriteLogWide(text);
    Print(ShownText(text));
    return static_cast<int>(text.size());
}

void UpdaterWindow::SetProgress(float fraction)
{
    KeepProgress(fraction);
    DrawBar();
}

void UpdaterWindow::KeepProgress(float fraction)
{
    mProgress = std::clamp(fraction, 0.0f, 1.0f);
}

void UpdaterWindow::SetVisible(bool visible)
{
    gsVisible = visible;
}

void UpdaterWindow::SetWindowTitle(const Wm3::String& title)
{
    if (title.IsEmpty())
    {
        return;
    }
    std::u16string wide;
    Wm3::System::Utf8ToWide(title.GetText(), wide);
    mWindowTitle = wide + u" " + ProductName;
}

bool UpdaterWindow::AskOkCancel(const Wm3::String& caption, const Wm3::String& text, bool)
{
    if (mApplication)
    {
        mApplication->SetDialogOpen(true);
    }
    // The bar is erased first so that the question does not share the bar's line.
    ClearBar();
    const bool confirmed = Platform::AskOkCancel(0, ShownText(caption.GetText()), ShownText(text.GetText()));
    if (mApplication)
    {
        mApplication->SetDialogOpen(false);
    }
    return confirmed;
}

void UpdaterWindow::ShowMessage(std::u16string_view text, bool)
{
    ClearBar();
    Platform::ShowMessageBox(0, ShownText(mWindowTitle), ShownText(text));
}

void UpdaterWindow::LastErrorMessage(std::u16string_view text)
{
    // errno is read before WriteLog or any other call can change it.
    const int error = errno;
    WriteLog("LastErrorMessage()");
    std::u16string message = DescribeError(error);
    message += u"\n";
    message += text;
    // While the window is invisible, the message only reaches the log and no box is shown.
    if (IsVisible())
    {
        ShowMessage(message, true);
    }
    else
    {
        WriteLogWide(message);
    }
}

std::u16string UpdaterWindow::DescribeError(int error) const
{
    std::u16string text;
    Wm3::System::Utf8ToWide(std::strerror(error), text);
    return text;
}

void UpdaterWindow::PrintLine(std::u16string_view text)
{
    Print(ShownText(text) + "\n");
}

void UpdaterWindow::Print(const std::string& text)
{
    // Remembers whether the bar was up, so it is redrawn only if it was showing before the text.
    const bool barShown = mBarShown;
    ClearBar();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (barShown)
    {
        DrawBar();
    }
}

void UpdaterWindow::DrawBar()
{
    // No bar is drawn when standard error is not a terminal or after WaitClosed.
    if (!mTerminal || mClosed)
    {
        return;
    }
    // The product is truncated: progress 0.99 fills 39 cells and prints 99%, and only 1.0 gives 40
    // cells and 100%.
    const int filled = static_cast<int>(mProgress * BarWidth);
    char bar[BarWidth + 1];
    for (int i = 0; i < BarWidth; ++i)
    {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[BarWidth] = 0;
    std::fprintf(stderr, "\r[%s] %3d%%", bar, static_cast<int>(mProgress * 100));
    std::fflush(stderr);
    mBarShown = true;
}

void UpdaterWindow::ClearBar()
{
    if (mBarShown)
    {
        // The carriage return goes to the start of the line, and the escape sequence erases from
        // there to its end.
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        mBarShown = false;
    }
}

void ShowUpdaterMessage(std::u16string_view text, bool errorIcon)
{
    if (UpdaterWindow* window = UpdaterWindow::GetInstance())
    {
        window->ShowMessage(text, errorIcon);
    }
}

}
