/*
 * Shows the updater's progress in a native window, run either on its own thread or on the caller's
 * thread through Step, and falls back to the console behaviour of UpdaterWindow when there is no
 * display. Initialize first starts a window thread and waits on a condition variable until the
 * thread reports whether it opened the window. If the thread cannot start or cannot create the
 * window, the window is opened on the calling thread instead. The native window, the thread's
 * state and the application pointer live in a Shared object held by both the window and its
 * thread, under shared_ptr. Message boxes are shown on the display when possible, and otherwise
 * through the base class.
 */
#include "updater/app/WinUpdaterWindow.h"

#include "foundation/application/System.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/ProgressWindow.h"
#include "platform/Thread.h"
#include "system/ScrambleStream.h"
#include "updater/app/BitmapPicture.h"
#include "updater/app/UpdaterApp.h"
#include "updater/app/UpdaterTexts.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/text/EscapedText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

namespace Updater
{

namespace
{

// The languages whose system texts the window asks for, by the ids they have on
// Windows, with the locale that holds them here.
struct SystemLanguage
{
    const char* mCode;
    // The id that GetLanguageId returns, and that LocaleOf and ErrorText map back to a locale.
    int mId;
    const char* mLocale;
};

// Seven entries. A language code not listed here, such as "sl" or "ro", gets id 0 and therefore
// the system's default locale.
constexpr SystemLanguage SystemLanguages[] = {{"de", 7, "de_DE.UTF-8"}, {"en", 9, "en_US.UTF-8"},
    {"fr", 12, "fr_FR.UTF-8"}, {"es", 10, "es_ES.UTF-8"}, {"it", 16, "it_IT.UTF-8"}, {"no", 20, "nb_NO.UTF-8"},
    {"rm", 512, "rm_CH.UTF-8"}};

// The height of a horizontal scroll bar, which the bar takes.
constexpr int ScrollBarHeight = 17;
// The window thread looks at its state at least this often (ms).
constexpr int ThreadIdleWait = 500;

// Copied unchanged into each layout that OpenWindow builds.
const Platform::ControlFont WindowFont{15, 400, "Arial"};

// The locale of a language id; null for the system's default.
const char* LocaleOf(int languageId)
{
    // Linear search; id 0, given to unknown languages, matches no entry and yields null.
    for (const SystemLanguage& language : SystemLanguages)
    {
        if (language.mId == languageId)
        {
            return language.mLocale;
        }
    }
    return nullptr;
}

std::string Utf8(std::u16string_view text)
{
    std::string utf8;
    Wm3::System::WideToUtf8(text, utf8);
    return utf8;
}

std::u16string Wide(const std::string& text)
{
    std::u16string wide;
    Wm3::System::Utf8ToWide(text.c_str(), wide);
    return wide;
}

// The system's text of the error in the language's locale, or "0x%08x" with its
// number when that locale is not installed.
std::u16string ErrorText(int error, int languageId)
{
    std::string description;
    // When the description fails, for example because the locale is missing, the hex form is used:
    // error 2 becomes "0x00000002".
    if (!Platform::DescribeError(error, LocaleOf(languageId), description))
    {
        char number[16];
        std::snprintf(number, sizeof(number), "0x%08x", static_cast<unsigned int>(error));
        description = number;
    }
    return Wide(description);
}

// "updater.bmp", descrambled into "tmp.bmp" first unless scrambling is off.
bool LoadBackground(BitmapPicture& picture)
{
    // With scrambling off the picture is read directly; otherwise its bytes are descrambled into a
    // temporary copy first.
    if (!IsScramblingEnabled())
    {
        return picture.Read("updater.bmp");
    }
    std::ifstream file(Platform::ResolvePath("updater.bmp"), std::ios::binary);
    // Reads the whole file. A missing file gives no bytes, so nothing is written and the Read of
    // tmp.bmp below decides the result.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!bytes.empty())
    {
        WriteLog("descrambling updater.bmp");
        // Descrambles the bytes in place before they are stored.
        Wm3::ScrambleStream("updater.bmp").Apply(bytes.data(), bytes.size());
        // A failed write is only logged; Read then works on whatever tmp.bmp exists, if any.
        if (!StoreFile(Wm3::String(), "tmp.bmp", bytes.data(), bytes.size()))
        {
            WriteLog("could not write tmp.bmp");
        }
    }
    return picture.Read("tmp.bmp");
}

// The picture's part that lies in the background's rectangle.
void CropToBackground(const BitmapPicture& picture, Platform::ProgressWindowLayout& layout)
{
    // Both sides are capped at the background size: if the background were 500 by 150, a 600 by
    // 200 picture would keep 500 by 150.
    const int width = std::min(picture.GetWidth(), WinUpdaterWindow::BackgroundWidth);
    const int height = std::min(picture.GetHeight(), WinUpdaterWindow::BackgroundHeight);
    layout.mPictureWidth = width;
    layout.mPictureHeight = height;
    layout.mPicture.clear();
    for (int row = 0; row < height; ++row)
    {
        // Three bytes per pixel, with rows packed without padding: row 2 of a 600-wide picture
        // starts at byte 3600.
        const auto first = picture.GetPixels().begin() + static_cast<std::ptrdiff_t>(row) * picture.GetWidth() * 3;
        // Copies only the first width pixels of each row, dropping the part to the right of the
        // background.
        layout.mPicture.insert(layout.mPicture.end(), first, first + width * 3);
    }
}

}

// What the window thread uses: the native window, the thread's state and the
// link to the application. The window and its thread each hold it, so a thread
// left running keeps it after the window has gone; the window cuts the link to
// the application before it goes.
struct WinUpdaterWindow::Shared
{
    // What the thread reports after OpenWindow. It stays Pending until then, and Initialize waits
    // as long as it is Pending.
    enum class Opening
    {
        Pending,
        Created,
        NoDisplay,
        Failed
    };

    Shared(UpdaterApp* application, std::string className, std::string title, bool withButton, bool confirmSkip,
        int languageId)
        : mClassName(std::move(className)), mTitle(std::move(title)), mWithButton(withButton),
          mConfirmSkip(confirmSkip), mLanguageId(languageId), mApplication(application)
    {
    }

    // Connects, lays out and makes the window on the calling thread.
    Opening OpenWindow()
    {
        // Without a display connection the result is NoDisplay, and Initialize keeps the console
        // output.
        if (!mNative.Connect())
        {
            return Opening::NoDisplay;
        }
        BitmapPicture picture;
        const bool withBackground = LoadBackground(picture);
        // Without a picture the controls start at the top, because backgroundHeight is 0.
        const Layout controls = GetLayout(withBackground ? BackgroundHeight : 0);
        Platform::ProgressWindowLayout layout;
        layout.mClassName = mClassName;
        layout.mTitle = mTitle;
        layout.mWidth = controls.mWidth;
        layout.mHeight = controls.mHeight;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        // The position is set only when the work area could be read; otherwise mPlaced stays
        // false.
        layout.mPlaced = mNative.GetWorkArea(left, top, width, height);
        if (layout.mPlaced)
        {
            PlaceOnWorkArea(width, height, layout.mX, layout.mY);
        }
        layout.mTitleText = controls.mTitleText;
        layout.mBar = controls.mBar;
        layout.mStatusText = controls.mStatusText;
        layout.mWithButton = mWithButton;
        layout.mButton = controls.mButton;
        layout.mFont = WindowFont;
        if (withBackground)
        {
            CropToBackground(picture, layout);
        }
        if (!mNative.Create(layout))
        {
            // errno is taken before logging can change it.
            const int error = errno;
            WriteLogWide(u"CreateWindow failed! " + Wide(mClassName) + u":" + ErrorText(error, mLanguageId));
            // The connection opened above is closed before the failure is reported.
            mNative.Close();
            return Opening::Failed;
        }
        // Records the creating thread as owner; KeepBoxWaiting pumps events only on that thread.
        mCloseRequested = false;
        mOwner = std::this_thread::get_id();
        return Opening::Created;
    }

    // The window thread's life: opens the window, reports how that went and runs
    // it until it is to close.
    void Run()
    {
        const Opening opening = OpenWindow();
        {
            // mThreadEnded is set together with mOpening, so after a failure both Initialize and
            // EndWindowThread see the thread as finished at once.
            std::lock_guard<std::mutex> lock(mThreadLock);
            mOpening = opening;
            mThreadEnded = opening != Opening::Created;
        }
        // Wakes Initialize, which waits for mOpening to leave Pending.
        mThreadChanged.notify_all();
        if (opening != Opening::Created)
        {
            return;
        }
        for (;;)
        {
            // Each pass handles pending events and button presses, then waits up to ThreadIdleWait
            // ms before looking at the close flags again.
            const Platform::ProgressWindowInput input = mNative.ProcessEvents();
            HandleButtonPresses(input.mButtonPresses);
            // The loop ends on the window's own close, on a close noted while a box waited, or on
            // mClosed set by WaitClosed or EndWindowThread.
            if (input.mCloseRequested || mCloseRequested || mClosed)
            {
                break;
            }
            mNative.Wait(ThreadIdleWait);
        }
        mNative.Close();
        // The owner is cleared before the end is reported, so boxes shown later no longer pump
        // this window's events.
        mOwner = std::thread::id();
        {
            std::lock_guard<std::mutex> lock(mThreadLock);
            mThreadEnded = true;
        }
        mThreadChanged.notify_all();
    }

    void HandleButtonPresses(int presses)
    {
        // Stops at the first close request, so presses queued behind a close do nothing.
        for (int press = 0; press < presses && !mCloseRequested && !mClosed; ++press)
        {
            if (ConfirmSkipUpdater())
            {
                // The lock is held across RequestPlay, so ForgetApplication cannot clear the
                // pointer during the call.
                std::lock_guard<std::mutex> lock(mApplicationLock);
                if (mApplication)
                {
                    mApplication->RequestPlay();
                }
            }
        }
    }

    bool ConfirmSkipUpdater()
    {
        // Without confirmation, each press counts as confirmed.
        if (!mConfirmSkip)
        {
            return true;
        }
        Wm3::String caption;
        Wm3::String text;
        {
            // The texts go with the application.
            std::lock_guard<std::mutex> lock(mApplicationLock);
            if (!mApplication)
            {
                // Once the application has been forgotten, the press is refused and no box is
                // shown.
                return false;
            }
            const UpdaterTexts& texts = UpdaterTexts::GetInstance();
            caption = texts.GetNarrow("skip updater");
            text = texts.GetNarrow("skip updater warning");
        }
        // A box on the display comes first; the platform's plain question runs only when that box
        // could not be shown.
        const Platform::MessageAnswer answer = Ask(caption, text, true);
        if (answer != Platform::MessageAnswer::NotShown)
        {
            return answer == Platform::MessageAnswer::Ok;
        }
        SetDialogOpen(true);
        const bool confirmed = Platform::AskOkCancel(0, caption.GetText(), text.GetText());
        SetDialogOpen(false);
        return confirmed;
    }

    // A question box without owner, while the application's dialog is marked open.
    Platform::MessageAnswer Ask(const Wm3::String& caption, const Wm3::String& text, bool warning)
    {
        SetDialogOpen(true);
        // Owner id 0 means the box has no parent window. The callback keeps the progress window
        // responsive while the box waits.
        const Platform::MessageAnswer answer = Platform::ShowMessageOnDisplay(0, caption.GetText(), text.GetText(),
            warning ? Platform::MessageSign::Warning : Platform::MessageSign::Information, true,
            [this] { return KeepBoxWaiting(); });
        SetDialogOpen(false);
        return answer;
    }

    // Called while a box waits: on the window's own thread the window stays drawn,
    // and the box ends once the window is to close.
    bool KeepBoxWaiting()
    {
        // On any other thread the box simply keeps waiting; only the owner thread may pump the
        // window's events.
        if (std::this_thread::get_id() != mOwner.load())
        {
            return true;
        }
        // Presses meanwhile are dropped: the question is open already.
        const Platform::ProgressWindowInput input = mNative.ProcessEvents();
        // A close seen here is remembered, so Run or Step ends the window after the box returns.
        mCloseRequested = mCloseRequested || input.mCloseRequested;
        // Answering false ends the box.
        return !mCloseRequested && !mClosed;
    }

    void SetDialogOpen(bool open)
    {
        std::lock_guard<std::mutex> lock(mApplicationLock);
        if (mApplication)
        {
            mApplication->SetDialogOpen(open);
        }
    }

    // After this call, the thread skips every call into the application. It is used when the
    // window goes away or when its thread is left running.
    void ForgetApplication()
    {
        std::lock_guard<std::mutex> lock(mApplicationLock);
        mApplication = nullptr;
    }

    // Fixed before the thread starts.
    const std::string mClassName;
    const std::string mTitle;
    const bool mWithButton;
    const bool mConfirmSkip;
    const int mLanguageId;

    Platform::ProgressWindow mNative;
    std::mutex mThreadLock;
    std::condition_variable mThreadChanged;
    // Both are guarded by mThreadLock, and every change is signalled through mThreadChanged.
    Opening mOpening = Opening::Pending;
    bool mThreadEnded = false;
    // The window is to close.
    std::atomic<bool> mClosed{false};
    // The user closed the window while a box of its thread waited; the owner's.
    bool mCloseRequested = false;
    // The thread that runs the window.
    std::atomic<std::thread::id> mOwner;
    std::mutex mApplicationLock;
    // Guarded by mApplicationLock; null once forgotten.
    UpdaterApp* mApplication;
};

// innerHeight always comes to Height - 10, whatever the background, so the controls keep their
// spacing and only shift down by backgroundHeight. For Height 200 and no background: title at y 20
// with height 65, bar at y 105, status and button at y 160.
WinUpdaterWindow::Layout WinUpdaterWindow::GetLayout(int backgroundHeight)
{
    Layout layout;
    layout.mWidth = Width;
    layout.mHeight = Height + backgroundHeight;
    const int top = 10 + backgroundHeight;
    const int innerHeight = layout.mHeight - 10 - backgroundHeight;
    const int innerWidth = layout.mWidth;
    layout.mTitleText = {10, top + 10, innerWidth - 20, innerHeight / 2 - 30};
    layout.mBar = {10, top + innerHeight / 2 - 20, innerWidth - 20, ScrollBarHeight};
    // The status text takes the left half less its margins, and the 140-wide button sits at the
    // right of the same row.
    layout.mStatusText = {10, top + innerHeight - 40, (innerWidth - 10) / 2 - 10, 30};
    layout.mButton = {innerWidth - 150, top + innerHeight - 40, 140, 26};
    return layout;
}

void WinUpdaterWindow::PlaceOnWorkArea(int width, int height, int& x, int& y)
{
    // A work area more than twice as wide as it is high is centred on its left half: 3840 by 1080
    // centres within 1920.
    if (width > 2 * height)
    {
        width /= 2;
    }
    x = (width - Width) / 2;
    y = (height - Height) / 2;
}

int WinUpdaterWindow::GetLanguageId(const Wm3::String& language)
{
    if (language.IsEmpty())
    {
        // An empty language gives the id the table lists for "de", which matches Initialize's "de"
        // default.
        return 7;
    }
    for (const SystemLanguage& known : SystemLanguages)
    {
        // The match ignores case, so "DE" and "de" both give 7.
        if (language.EqualsNoCase(known.mCode))
        {
            return known.mId;
        }
    }
    // 0 matches no table entry, so LocaleOf later answers null.
    return 0;
}

// mShared is set from the start, with empty names and id 0, so methods called before Initialize
// have an object to use.
WinUpdaterWindow::WinUpdaterWindow(UpdaterApp* application)
    : UpdaterWindow(application),
      mShared(std::make_shared<Shared>(application, std::string(), std::string(), true, true, 0))
{
}

WinUpdaterWindow::~WinUpdaterWindow()
{
    // The thread is stopped while the application is still alive; the link to the application is
    // then cut in every case, which covers a thread left running.
    if (mThread)
    {
        UpdaterWindow::WaitClosed();
        EndWindowThread();
    }
    mShared->ForgetApplication();
}

bool WinUpdaterWindow::Initialize(int showFlag, const Wm3::String& commandLine, Watchdog* platform,
    const Wm3::String& language, const Wm3::String& title, UpdateClient* client, bool withButton, bool confirmSkip)
{
    // A second call changes nothing and answers true.
    if (IsInitialised())
    {
        return true;
    }
    // The base class keeps "de" for an empty language, while the id below comes from the raw value
    // and names the same language.
    UpdaterWindow::Initialize(showFlag, commandLine, platform, language.IsEmpty() ? Wm3::String("de") : language,
        title, client, withButton, confirmSkip);
    mLanguageId = GetLanguageId(language);
    mOnDisplay = false;
    mThreaded = true;
    // A new Shared is built now that the title, the flags and the language id are known. Its class
    // name ends in "-T" for the threaded window.
    mShared = MakeShared(true);
    if (StartWindowThread())
    {
        Shared::Opening opening = Shared::Opening::Pending;
        {
            std::unique_lock<std::mutex> lock(mShared->mThreadLock);
            // Blocks until the thread reports Created, NoDisplay or Failed.
            mShared->mThreadChanged.wait(lock, [this] { return mShared->mOpening != Shared::Opening::Pending; });
            opening = mShared->mOpening;
        }
        if (opening == Shared::Opening::Created)
        {
            mOnDisplay = true;
            return true;
        }
        // The thread ends right after it has said so.
        Platform::JoinThread(mThread);
        mThread = nullptr;
        if (opening == Shared::Opening::NoDisplay)
        {
            // No display: there is no window and no fallback, and the console base class carries
            // all output.
            return true;
        }
    }
    // Reached when the thread could not start or could not create its window. The window is then
    // opened on this thread and driven by Step.
    WriteLog("Window Thread failed to start.");
    mThreaded = false;
    // A new Shared, so the fallback window gets the class name without "-T" and a fresh state.
    mShared = MakeShared(false);
    const Shared::Opening opening = mShared->OpenWindow();
    if (opening == Shared::Opening::Failed)
    {
        WriteLog("Error on create window.");
        return false;
    }
    // NoDisplay still succeeds, with console output.
    mOnDisplay = opening == Shared::Opening::Created;
    return true;
}

void WinUpdaterWindow::WaitClosed()
{
    UpdaterWindow::WaitClosed();
    // Set even without a window, so KeepBoxWaiting and a running thread see the close.
    mShared->mClosed = true;
    if (!mOnDisplay)
    {
        return;
    }
    if (!mThreaded)
    {
        // Without a thread, this thread owns the window and closes it directly.
        mShared->mNative.Close();
        return;
    }
    EndWindowThread();
}

bool WinUpdaterWindow::Step()
{
    // The threaded window and the console need no pumping; only a window on the calling thread is
    // driven here.
    if (!mOnDisplay || mThreaded || IsClosed())
    {
        return UpdaterWindow::Step();
    }
    const Platform::ProgressWindowInput input = mShared->mNative.ProcessEvents();
    mShared->HandleButtonPresses(input.mButtonPresses);
    if (input.mCloseRequested || mShared->mCloseRequested)
    {
        WriteLog("Exit Programm");
        WaitClosed();
        return false;
    }
    if (input.mEvents > 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(StepPause));
    }
    return true;
}

void WinUpdaterWindow::SetTitleText(std::u16string_view text)
{
    if (!mOnDisplay)
    {
        UpdaterWindow::SetTitleText(text);
        return;
    }
    // Unlike the console, every text is passed on, including one that has not changed.
    mShared->mNative.SetTitleText(ShownText(text));
}

void WinUpdaterWindow::SetInfoText(std::u16string_view text)
{
    if (mOnDisplay)
    {
        // The info text becomes the button's label; without a window it is dropped.
        mShared->mNative.SetButtonLabel(Utf8(text));
    }
}

void WinUpdaterWindow::SetProgress(float fraction)
{
    if (!mOnDisplay)
    {
        UpdaterWindow::SetProgress(fraction);
        return;
    }
    KeepProgress(fraction);
    const float kept = GetProgress();
    // A value strictly between 0 and 1 becomes a percent position (0.256 gives 25); exactly 0 or 1
    // after clamping shows a marquee instead.
    if (kept > 0.0f && kept < 1.0f)
    {
        mShared->mNative.SetBarPosition(static_cast<int>(kept * 100.0f));
    }
    else
    {
        mShared->mNative.SetMarquee();
    }
}

void WinUpdaterWindow::SetStatusText(std::u16string_view text)
{
    if (!mOnDisplay)
    {
        UpdaterWindow::SetStatusText(text);
        return;
    }
    mShared->mNative.SetStatusText(ShownText(text));
}

void WinUpdaterWindow::SetVisible(bool visible)
{
    // The process-wide flag is set first, so LastErrorMessage decides by it even when there is no
    // window.
    UpdaterWindow::SetVisible(visible);
    if (mOnDisplay)
    {
        mShared->mNative.SetVisible(visible);
    }
}

bool WinUpdaterWindow::AskOkCancel(const Wm3::String& caption, const Wm3::String& text, bool warning)
{
    // The texts are escaped here. When no box can be shown, the base class asks instead, escaping
    // the raw texts itself.
    const Platform::MessageAnswer answer =
        mShared->Ask(ShownText(caption.GetText()).c_str(), ShownText(text.GetText()).c_str(), warning);
    if (answer == Platform::MessageAnswer::NotShown)
    {
        return UpdaterWindow::AskOkCancel(caption, text, warning);
    }
    return answer == Platform::MessageAnswer::Ok;
}

void WinUpdaterWindow::ShowMessage(std::u16string_view text, bool errorIcon)
{
    // The local copy of the shared_ptr keeps Shared alive for the callback while the box waits.
    const std::shared_ptr<Shared> shared = mShared;
    const Platform::MessageAnswer answer = Platform::ShowMessageOnDisplay(shared->mNative.GetNativeId(),
        ShownText(GetWindowTitle()), ShownText(text),
        errorIcon ? Platform::MessageSign::Error : Platform::MessageSign::NoSign, false,
        [shared] { return shared->KeepBoxWaiting(); });
    if (answer == Platform::MessageAnswer::NotShown)
    {
        UpdaterWindow::ShowMessage(text, errorIcon);
    }
}

void WinUpdaterWindow::AppendLastError(std::u16string& text) const
{
    // Appends the description of errno in the window's language, or its hex number.
    text += ErrorText(errno, mLanguageId);
}

bool WinUpdaterWindow::StartWindowThread()
{
    // The thread gets its own heap copy of the shared_ptr, which WindowThread takes over and
    // frees; when no thread starts, the copy is freed here.
    auto* shared = new std::shared_ptr<Shared>(mShared);
    mThread = Platform::StartThread(&WinUpdaterWindow::WindowThread, shared);
    if (!mThread)
    {
        delete shared;
    }
    return mThread != nullptr;
}

std::u16string WinUpdaterWindow::DescribeError(int error) const
{
    std::string description;
    // Unlike ErrorText, this falls back to strerror's text, not to the hex number.
    if (!Platform::DescribeError(error, LocaleOf(mLanguageId), description))
    {
        return UpdaterWindow::DescribeError(error);
    }
    return Wide(description);
}

unsigned int WinUpdaterWindow::WindowThread(void* shared)
{
    // Holding the passed copy for the thread's whole run keeps Shared alive even after the window
    // has gone.
    const std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(shared));
    (*held)->Run();
    return 0;
}

void WinUpdaterWindow::EndWindowThread()
{
    if (!mThread)
    {
        return;
    }
    Shared& shared = *mShared;
    // mClosed stops the thread's loop, and Wake is called so that its wait can end.
    shared.mClosed = true;
    shared.mNative.Wake();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(shared.mThreadLock);
        // Waits at most CloseAttempts rounds of ClosePause ms, logging "waiting ..." before each
        // round; the lock is dropped while the log is written.
        for (int attempt = 0; attempt < CloseAttempts && !shared.mThreadEnded; ++attempt)
        {
            lock.unlock();
            WriteLog("waiting ...");
            lock.lock();
            shared.mThreadChanged.wait_for(lock, std::chrono::milliseconds(ClosePause),
                [&shared] { return shared.mThreadEnded; });
        }
        ended = shared.mThreadEnded;
    }
    if (ended)
    {
        Platform::JoinThread(mThread);
    }
    else
    {
        WriteLog("Window Thread did not end.");
        // A thread that did not end is detached only after its link to the application has been
        // cut, so it makes no further calls into the application. It keeps its own copy of Shared.
        shared.ForgetApplication();
        Platform::DetachThread(mThread);
    }
    mThread = nullptr;
}

std::shared_ptr<WinUpdaterWindow::Shared> WinUpdaterWindow::MakeShared(bool threaded) const
{
    // Takes the title, the flags and the language id as they are now, so it must run after the
    // base Initialize has run and mLanguageId has been set.
    return std::make_shared<Shared>(GetApplication(), GetClassName(threaded), Utf8(GetWindowTitle()), HasButton(),
        ConfirmsSkip(), mLanguageId);
}

std::string WinUpdaterWindow::GetClassName(bool threaded) const
{
    const UpdaterApp* application = GetApplication();
    std::string name = "Updater-";
    if (application)
    {
        name += std::string(application->GetGame().GetText()) + "-" + application->GetEdition().GetText();
    }
    else
    {
        // Without an application the name is "Updater--"; with game G and edition E it is
        // "Updater-G-E", plus "-T" when threaded.
        name += "-";
    }
    return threaded ? name + "-T" : name;
}

}
