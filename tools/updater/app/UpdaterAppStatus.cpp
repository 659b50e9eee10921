/*
 * Runs the updater's stages one step per UpdateStatus call. mStatus moves from Start through the
 * game update, an optional Vuro update and Quit, and EndSteps finishes the run: it publishes the
 * version hash, stops the window timer and schedules the game start. StepGameUpdate polls the
 * update client and compares its state with mLastClientState, so it can act once per transition.
 * It turns client progress into window titles, status text and a progress bar, and a passed
 * deadline or a client failure ends the stage with a message.
 */
#include "updater/app/UpdaterApp.h"

#include "updater/app/UpdateClient.h"
#include "updater/app/UpdaterTexts.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/network/HttpSettings.h"
#include "updater/text/TextConversions.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Updater
{

namespace
{

// Converts UTF-8 text built with std::to_string or snprintf into the UTF-16 form that is joined
// with the window texts.
std::u16string Wide(const std::string& text)
{
    return Utf8ToWideString(text.c_str());
}

// Keeps the re-entry count up while a step runs.
class ReentryGuard
{
public:
    // Raises the shared counter on construction and lowers it in the destructor, so the count
    // returns to its old value on every exit path, early returns included; copying is deleted so
    // one increment is never undone twice.
    explicit ReentryGuard(int& count) : mCount(count) { ++mCount; }
    ~ReentryGuard() { --mCount; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    int& mCount;
};

}

void UpdaterApp::UpdateStatus()
{
    // A nonzero count means a call is already inside a step, so a nested call returns at once; no
    // step runs while a dialog is open either.
    if (mStatusReentryCount > 0 || mDialogOpen)
    {
        return;
    }
    ReentryGuard guard(mStatusReentryCount);
    switch (mStatus)
    {
    // Start runs once: it switches to GameUpdate and falls through so the first game step happens
    // in this same call.
    case Start:
        mStatus = GameUpdate;
        WriteStatusLine("Status: GAME_UPDATE");
        [[fallthrough]];
    case GameUpdate:
        // A true result keeps the status, so the next call steps again; false moves on, and
        // GameUpdateDone is handled on the following call.
        if (!StepGameUpdate())
        {
            mStatus = GameUpdateDone;
        }
        return;
    case GameUpdateDone:
        WriteStatusLine("Status: GAME_UPDATE_DONE");
        // The Vuro stage runs only when a content update is wanted and mOnline is set, which
        // StepGameUpdate does on Installed; otherwise Quit is handled on the next call.
        if (mContentUpdate && mOnline)
        {
            mStatus = VuroUpdate;
            WriteStatusLine("Status: VURO_UPDATE");
        }
        else
        {
            mStatus = Quit;
        }
        return;
    case VuroUpdate:
        if (!StepVuroUpdate())
        {
            mStatus = VuroUpdateDone;
        }
        return;
    case VuroUpdateDone:
        // Unlike GameUpdateDone, this case falls through, so QUIT is logged and EndSteps runs in
        // the same call.
        WriteStatusLine("Status: VURO_UPDATE_DONE");
        mStatus = Quit;
        [[fallthrough]];
    case Quit:
        WriteStatusLine("Status: QUIT");
        break;
    default:
        break;
    }
    // Reached only from Quit, VuroUpdateDone and an unknown status, because every other case
    // returns above.
    EndSteps();
}

void UpdaterApp::WriteStatusLine(const char* line)
{
    WriteLog(line);
}

void UpdaterApp::EndSteps()
{
    // After an online run the version hash is printed to stdout, flushed at once, and also stored
    // as the platform parameter versionhash.
    if (mOnline && mUpdateClient)
    {
        const std::string version = mUpdateClient->GetVersionText();
        std::printf("set versionhash %s", version.c_str());
        std::fflush(stdout);
        mPlatform->SetParameter("versionhash", version.c_str());
    }
    mWindow->StopTimer();
    // A restricted run starts the game only when online; an unrestricted one always does.
    if (!mRestricted || mOnline)
    {
        ScheduleGameStart();
    }
    mWindow->WaitClosed();
}

bool UpdaterApp::StepGameUpdate()
{
    // Without a client it returns true, so UpdateStatus stays in GameUpdate.
    if (!mUpdateClient)
    {
        return true;
    }
    if (HttpSettings::Get().IsPastDeadline())
    {
        // Names the version check only while it is still running and its end comes before the
        // update's end; returning false ends the game stage.
        if (mCheckingVersion && mVersionCheckEnd < mUpdateEnd)
        {
            StopAtDeadline("the version check", mVersionDeadline);
        }
        else
        {
            StopAtDeadline("the update", mUpdateDeadline);
        }
        return false;
    }
    // The inverted Step result is the default return; the switch below forces false for Installed,
    // Failed and Offline.
    bool result = !mUpdateClient->Step(mStepEnd);
    const int state = mUpdateClient->GetState();
    // Any state past the three version-file states means the version check is over;
    // EndVersionCheck acts only on the first such call.
    if (state != UpdateClient::Created && state != UpdateClient::FetchingVersionFile &&
        state != UpdateClient::ParsingVersionFile)
    {
        EndVersionCheck();
    }
    // Comparing with the previous call's state lets titles, messages and state logging happen once
    // per transition, not on every poll.
    const bool changed = state != mLastClientState;
    if (changed)
    {
        WriteLog("state " + std::to_string(state));
    }
    switch (state)
    {
    case UpdateClient::ParsingVersionFile:
    {
        const float progress = mUpdateClient->GetVersionFileProgress();
        if (progress >= 0.0f)
        {
            mWindow->SetProgress(progress);
        }
        break;
    }
    // Once the new updater is saved, a restart is scheduled and the window is waited on; the
    // return value stays as Step gave it.
    case UpdateClient::UpdaterSaved:
        ScheduleRestart();
        mWindow->WaitClosed();
        break;
    case UpdateClient::FetchingUpdater:
        if (changed)
        {
            if (!UpdaterWindow::IsVisible())
            {
                mWindow->SetVisible(true);
            }
            mWindow->SetTitleText(mWindowTexts[TextNewUpdater]);
        }
        ShowDownloadProgress(state);
        break;
    case UpdateClient::FetchingVersionFile:
    case UpdateClient::FetchingPacket:
        ShowDownloadProgress(state);
        break;
    case UpdateClient::Installed:
        if (changed)
        {
            // Marks the run online, which EndSteps and the Vuro stage check, and ends the game
            // stage.
            mOnline = true;
            result = false;
        }
        break;
    case UpdateClient::Failed:
        if (changed)
        {
            ShowClientFailure();
            result = false;
        }
        break;
    case UpdateClient::Offline:
        // Offline ends the stage on every call, but the failure text appears only on the
        // transition.
        if (changed)
        {
            ShowClientFailure();
        }
        result = false;
        break;
    default:
        break;
    }
    // Stored last, because ShowDownloadProgress reads it as the previous state.
    mLastClientState = state;
    return result;
}

void UpdaterApp::ShowClientFailure()
{
    // Error caption and the client's message on separate lines; shown only when not hidden, always
    // logged.
    const std::u16string text = mWindowTexts[TextError] + u"\n" + mUpdateClient->GetMessage();
    if (!mHidden)
    {
        mWindow->ShowMessage(text, true);
    }
    WriteLogWide(text);
}

void UpdaterApp::EndVersionCheck()
{
    if (mCheckingVersion)
    {
        mCheckingVersion = false;
        // Switches the shared HttpSettings deadline to mUpdateEnd, so later IsPastDeadline checks
        // measure the update.
        HttpSettings::Get().mDeadline = mUpdateEnd;
    }
}

void UpdaterApp::StopAtDeadline(const char* stage, int seconds)
{
    // Logs e.g. "the update stopped: not done within 120 s" and shows the no-connection text in
    // the current language.
    WriteLog(std::string(stage) + " stopped: not done within " + std::to_string(seconds) + " s");
    if (!mHidden)
    {
        mWindow->ShowMessage(mWindowTexts[TextError] + u"\n" + UpdaterTexts::GetInstance().Get("no connection",
            UpdaterTexts::GetInstance().GetCurrentLanguage()), true);
    }
}

void UpdaterApp::ShowDownloadProgress(int state)
{
    // True when the previous call was already fetching; visibility and packet title below are set
    // only on entering a fetch state from another state.
    const bool downloading = mLastClientState == UpdateClient::FetchingVersionFile ||
        mLastClientState == UpdateClient::FetchingUpdater || mLastClientState == UpdateClient::FetchingPacket;
    if (!downloading)
    {
        if (state == UpdateClient::FetchingPacket && !UpdaterWindow::IsVisible())
        {
            mWindow->SetVisible(true);
        }
        if (!mUpdateClient->IsQueueEmpty())
        {
            // E.g. 12 packets with a total of 3145728 bytes append "12,3072 KB".
            mWindow->SetTitleText(mWindowTexts[TextPackets] + u" " +
                Wide(std::to_string(mUpdateClient->GetPacketCount()) + "," +
                    std::to_string(mUpdateClient->GetProgressTotal() / 1024) + " KB"));
        }
    }
    if (state == UpdateClient::FetchingVersionFile)
    {
        std::u16string title = mWindowTexts[TextCheckingVersion] + u"\n";
        if (mUpdateClient->GetPreviousUpdateNumber() > 0)
        {
            title += Wide(std::to_string(mUpdateClient->GetPreviousUpdateNumber()));
        }
        mWindow->SetTitleText(title);
    }
    const long long total = mUpdateClient->GetProgressTotal();
    const long long done = mUpdateClient->GetProgressDone();
    const unsigned int elapsed = mUpdateClient->GetElapsedTime();
    const unsigned int seconds = elapsed / 1000;
    // Status text is recomputed once per whole elapsed second.
    if (seconds != mLastProgressSecond)
    {
        mLastProgressSecond = seconds;
        long long remaining = 0;
        if (done > 0)
        {
            // Scales elapsed time by total/done: 10 s with 2 MB of 8 MB done gives 10*8/2-10+1 =
            // 31, shown as " 0:31"; nothing done leaves 0.
            remaining = static_cast<long long>(double(seconds) * double(total) / double(done) - double(seconds)) + 1;
            remaining = std::max(remaining, 0LL);
        }
        // Zero seconds counts as one; 2097152 bytes in 10 s is 209715 B/s, above 2000, so "204
        // KB/s".
        const long long speed = done / std::max(1u, seconds);
        char clock[64];
        std::snprintf(clock, sizeof(clock), " %lld:%02lld\n", remaining / 60, remaining % 60);
        const std::string rate =
            speed > 2000 ? std::to_string(speed / 1024) + " KB/s" : std::to_string(speed) + " B/s";
        mWindow->SetStatusText(mWindowTexts[TextRemain] + Wide(clock + rate));
    }
    // done is capped at total so the bar never passes 1; a zero total shows 0.
    mWindow->SetProgress(total > 0 ? float(std::min(done, total)) / float(total) : 0.0f);
}

}
