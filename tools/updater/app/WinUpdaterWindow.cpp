#include "updater/app/WinUpdaterWindow.h"

#include "foundation/application/System.h"
#include "platform/ErrorText.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Thread.h"
#include "system/ScrambleStream.h"
#include "updater/app/BitmapPicture.h"
#include "updater/app/UpdaterApp.h"
#include "updater/app/UpdaterTexts.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace Updater
{

namespace
{

// The languages whose system texts the window asks for, by the ids they have on
// Windows, with the locale that holds them here.
struct SystemLanguage
{
    const char* mCode;
    int mId;
    const char* mLocale;
};

constexpr SystemLanguage SystemLanguages[] = {{"de", 7, "de_DE.UTF-8"}, {"en", 9, "en_US.UTF-8"},
    {"fr", 12, "fr_FR.UTF-8"}, {"es", 10, "es_ES.UTF-8"}, {"it", 16, "it_IT.UTF-8"}, {"no", 20, "nb_NO.UTF-8"},
    {"rm", 512, "rm_CH.UTF-8"}};

// The height of a horizontal scroll bar, which the bar takes.
constexpr int ScrollBarHeight = 17;
// The window thread looks at its state at least this often (ms).
constexpr int ThreadIdleWait = 500;

const Platform::ControlFont WindowFont{15, 400, "Arial"};

// The locale of a language id; null for the system's default.
const char* LocaleOf(int languageId)
{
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

// The picture's part that lies in the background's rectangle.
void CropToBackground(const BitmapPicture& picture, Platform::ProgressWindowLayout& layout)
{
    const int width = std::min(picture.GetWidth(), WinUpdaterWindow::BackgroundWidth);
    const int height = std::min(picture.GetHeight(), WinUpdaterWindow::BackgroundHeight);
    layout.mPictureWidth = width;
    layout.mPictureHeight = height;
    layout.mPicture.clear();
    for (int row = 0; row < height; ++row)
    {
        const auto first = picture.GetPixels().begin() + static_cast<std::ptrdiff_t>(row) * picture.GetWidth() * 3;
        layout.mPicture.insert(layout.mPicture.end(), first, first + width * 3);
    }
}

}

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
    layout.mStatusText = {10, top + innerHeight - 40, (innerWidth - 10) / 2 - 10, 30};
    layout.mButton = {innerWidth - 150, top + innerHeight - 40, 140, 26};
    return layout;
}

void WinUpdaterWindow::PlaceOnWorkArea(int width, int height, int& x, int& y)
{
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
        return 7;
    }
    for (const SystemLanguage& known : SystemLanguages)
    {
        if (language.EqualsNoCase(known.mCode))
        {
            return known.mId;
        }
    }
    return 0;
}

WinUpdaterWindow::WinUpdaterWindow(UpdaterApp* application)
    : UpdaterWindow(application)
{
}

WinUpdaterWindow::~WinUpdaterWindow()
{
    if (mThread)
    {
        UpdaterWindow::WaitClosed();
        mNative.Wake();
        JoinWindowThread();
    }
}

bool WinUpdaterWindow::Initialize(int showFlag, const Wm3::String& commandLine, Watchdog* platform,
    const Wm3::String& language, const Wm3::String& title, UpdateClient* client, bool withButton, bool confirmSkip)
{
    if (IsInitialised())
    {
        return true;
    }
    UpdaterWindow::Initialize(showFlag, commandLine, platform, language.IsEmpty() ? Wm3::String("de") : language,
        title, client, withButton, confirmSkip);
    mLanguageId = GetLanguageId(language);
    // A thread that outlived the wait of an earlier WaitClosed.
    JoinWindowThread();
    mOnDisplay = false;
    mThreaded = true;
    mThreadClassName = GetClassName(true);
    {
        std::lock_guard<std::mutex> lock(mThreadLock);
        mOpening = Opening::Pending;
        mThreadEnded = false;
    }
    if (StartWindowThread())
    {
        Opening opening = Opening::Pending;
        {
            std::unique_lock<std::mutex> lock(mThreadLock);
            mThreadChanged.wait(lock, [this] { return mOpening != Opening::Pending; });
            opening = mOpening;
        }
        if (opening == Opening::Created)
        {
            mOnDisplay = true;
            return true;
        }
        JoinWindowThread();
        if (opening == Opening::NoDisplay)
        {
            return true;
        }
    }
    WriteLog("Window Thread failed to start.");
    mThreaded = false;
    const Opening opening = OpenWindow(GetClassName(false));
    if (opening == Opening::Failed)
    {
        WriteLog("Error on create window.");
        return false;
    }
    mOnDisplay = opening == Opening::Created;
    return true;
}

void WinUpdaterWindow::WaitClosed()
{
    UpdaterWindow::WaitClosed();
    if (!mOnDisplay)
    {
        return;
    }
    if (!mThreaded)
    {
        mNative.Close();
        return;
    }
    mNative.Wake();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(mThreadLock);
        for (int attempt = 0; attempt < CloseAttempts && !mThreadEnded; ++attempt)
        {
            lock.unlock();
            WriteLog("waiting ...");
            lock.lock();
            mThreadChanged.wait_for(lock, std::chrono::milliseconds(ClosePause), [this] { return mThreadEnded; });
        }
        ended = mThreadEnded;
    }
    if (ended)
    {
        JoinWindowThread();
    }
}

bool WinUpdaterWindow::Step()
{
    if (!mOnDisplay || mThreaded || IsClosed())
    {
        return UpdaterWindow::Step();
    }
    const Platform::ProgressWindowInput input = mNative.ProcessEvents();
    HandleButtonPresses(input.mButtonPresses);
    if (input.mCloseRequested || mCloseRequested)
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
    mNative.SetTitleText(Utf8(text));
}

void WinUpdaterWindow::SetInfoText(std::u16string_view text)
{
    if (mOnDisplay)
    {
        mNative.SetButtonLabel(Utf8(text));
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
    if (kept > 0.0f && kept < 1.0f)
    {
        mNative.SetBarPosition(static_cast<int>(kept * 100.0f));
    }
    else
    {
        mNative.SetMarquee();
    }
}

void WinUpdaterWindow::SetStatusText(std::u16string_view text)
{
    if (!mOnDisplay)
    {
        UpdaterWindow::SetStatusText(text);
        return;
    }
    mNative.SetStatusText(Utf8(text));
}

void WinUpdaterWindow::SetVisible(bool visible)
{
    UpdaterWindow::SetVisible(visible);
    if (mOnDisplay)
    {
        mNative.SetVisible(visible);
    }
}

bool WinUpdaterWindow::AskOkCancel(const Wm3::String& caption, const Wm3::String& text, bool warning)
{
    UpdaterApp* application = GetApplication();
    if (application)
    {
        application->SetDialogOpen(true);
    }
    const Platform::MessageAnswer answer = Platform::ShowMessageOnDisplay(0, caption.GetText(), text.GetText(),
        warning ? Platform::MessageSign::Warning : Platform::MessageSign::Information, true,
        [this] { return KeepBoxWaiting(); });
    if (application)
    {
        application->SetDialogOpen(false);
    }
    if (answer == Platform::MessageAnswer::NotShown)
    {
        return UpdaterWindow::AskOkCancel(caption, text, warning);
    }
    return answer == Platform::MessageAnswer::Ok;
}

void WinUpdaterWindow::ShowMessage(std::u16string_view text, bool errorIcon)
{
    const Platform::MessageAnswer answer = Platform::ShowMessageOnDisplay(mNative.GetNativeId(),
        Utf8(GetWindowTitle()), Utf8(text), errorIcon ? Platform::MessageSign::Error : Platform::MessageSign::NoSign,
        false, [this] { return KeepBoxWaiting(); });
    if (answer == Platform::MessageAnswer::NotShown)
    {
        UpdaterWindow::ShowMessage(text, errorIcon);
    }
}

void WinUpdaterWindow::AppendLastError(std::u16string& text) const
{
    const int error = errno;
    std::string description;
    if (!Platform::DescribeError(error, LocaleOf(mLanguageId), description))
    {
        char number[16];
        std::snprintf(number, sizeof(number), "0x%08x", static_cast<unsigned int>(error));
        description = number;
    }
    text += Wide(description);
}

bool WinUpdaterWindow::StartWindowThread()
{
    mThread = Platform::StartThread(&WinUpdaterWindow::WindowThread, this);
    return mThread != nullptr;
}

std::u16string WinUpdaterWindow::DescribeError(int error) const
{
    std::string description;
    if (!Platform::DescribeError(error, LocaleOf(mLanguageId), description))
    {
        return UpdaterWindow::DescribeError(error);
    }
    return Wide(description);
}

unsigned int WinUpdaterWindow::WindowThread(void* window)
{
    static_cast<WinUpdaterWindow*>(window)->RunWindowThread();
    return 0;
}

WinUpdaterWindow::Opening WinUpdaterWindow::OpenWindow(const std::string& className)
{
    if (!mNative.Connect())
    {
        return Opening::NoDisplay;
    }
    BitmapPicture picture;
    const bool withBackground = LoadBackground(picture);
    const Layout controls = GetLayout(withBackground ? BackgroundHeight : 0);
    Platform::ProgressWindowLayout layout;
    layout.mClassName = className;
    layout.mTitle = Utf8(GetWindowTitle());
    layout.mWidth = controls.mWidth;
    layout.mHeight = controls.mHeight;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    layout.mPlaced = mNative.GetWorkArea(left, top, width, height);
    if (layout.mPlaced)
    {
        PlaceOnWorkArea(width, height, layout.mX, layout.mY);
    }
    layout.mTitleText = controls.mTitleText;
    layout.mBar = controls.mBar;
    layout.mStatusText = controls.mStatusText;
    layout.mWithButton = HasButton();
    layout.mButton = controls.mButton;
    layout.mFont = WindowFont;
    if (withBackground)
    {
        CropToBackground(picture, layout);
    }
    if (!mNative.Create(layout))
    {
        std::u16string text = u"CreateWindow failed! " + Wide(className) + u":";
        AppendLastError(text);
        WriteLogWide(text);
        mNative.Close();
        return Opening::Failed;
    }
    mCloseRequested = false;
    mOwner = std::this_thread::get_id();
    return Opening::Created;
}

bool WinUpdaterWindow::LoadBackground(BitmapPicture& picture) const
{
    if (!IsScramblingEnabled())
    {
        return picture.Read("updater.bmp");
    }
    std::ifstream file(Platform::ResolvePath("updater.bmp"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!bytes.empty())
    {
        WriteLog("descrambling updater.bmp");
        Wm3::ScrambleStream("updater.bmp").Apply(bytes.data(), bytes.size());
        if (!StoreFile(Wm3::String(), "tmp.bmp", bytes.data(), bytes.size()))
        {
            WriteLog("could not write tmp.bmp");
        }
    }
    return picture.Read("tmp.bmp");
}

void WinUpdaterWindow::RunWindowThread()
{
    const Opening opening = OpenWindow(mThreadClassName);
    {
        std::lock_guard<std::mutex> lock(mThreadLock);
        mOpening = opening;
        mThreadEnded = opening != Opening::Created;
    }
    mThreadChanged.notify_all();
    if (opening != Opening::Created)
    {
        return;
    }
    for (;;)
    {
        const Platform::ProgressWindowInput input = mNative.ProcessEvents();
        HandleButtonPresses(input.mButtonPresses);
        if (input.mCloseRequested || mCloseRequested || IsClosed())
        {
            break;
        }
        mNative.Wait(ThreadIdleWait);
    }
    mNative.Close();
    mOwner = std::thread::id();
    {
        std::lock_guard<std::mutex> lock(mThreadLock);
        mThreadEnded = true;
    }
    mThreadChanged.notify_all();
}

void WinUpdaterWindow::JoinWindowThread()
{
    if (mThread)
    {
        Platform::JoinThread(mThread);
        mThread = nullptr;
    }
}

void WinUpdaterWindow::HandleButtonPresses(int presses)
{
    for (int press = 0; press < presses && !mCloseRequested && !IsClosed(); ++press)
    {
        if (ConfirmSkipUpdater() && GetApplication())
        {
            GetApplication()->RequestPlay();
        }
    }
}

bool WinUpdaterWindow::ConfirmSkipUpdater()
{
    if (!ConfirmsSkip())
    {
        return true;
    }
    const UpdaterTexts& texts = UpdaterTexts::GetInstance();
    return AskOkCancel(texts.GetNarrow("skip updater"), texts.GetNarrow("skip updater warning"), true);
}

bool WinUpdaterWindow::KeepBoxWaiting()
{
    if (std::this_thread::get_id() != mOwner.load())
    {
        return true;
    }
    // Presses meanwhile are dropped: the question is open already.
    const Platform::ProgressWindowInput input = mNative.ProcessEvents();
    mCloseRequested = mCloseRequested || input.mCloseRequested;
    return !mCloseRequested && !IsClosed();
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
        name += "-";
    }
    return threaded ? name + "-T" : name;
}

}
