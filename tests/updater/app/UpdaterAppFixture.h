#pragma once

#include "updater/app/UpdateClient.h"
#include "updater/app/UpdaterApp.h"
#include "updater/app/UpdaterWindow.h"

#include "UpdaterTestFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace UpdaterAppTest
{

// One step of a scripted client: the state it is in after the step and its
// figures.
struct ClientStep
{
    int mState;
    int mTotal = 1;
    int mDone = 0;
    unsigned int mElapsed = 0;
    bool mQueueEmpty = true;
    int mPacketCount = 0;
    int mPreviousUpdateNumber = 0;
};

// An update client that plays a script, one entry per step, staying on the last.
class ScriptedClient : public Updater::UpdateClient
{
public:
    explicit ScriptedClient(std::vector<ClientStep> script) : mScript(std::move(script)) {}

    bool Step(std::chrono::steady_clock::time_point) override;
    int GetState() const override { return Current().mState; }
    bool IsQueueEmpty() const override { return Current().mQueueEmpty; }
    std::string GetVersionText() const override { return "g.5"; }
    std::u16string GetMessage() const override { return u"no route"; }
    int GetProgressTotal() const override { return Current().mTotal; }
    int GetProgressDone() const override { return Current().mDone; }
    unsigned int GetElapsedTime() const override { return Current().mElapsed; }
    float GetVersionFileProgress() const override { return 0.25f; }
    int GetPacketCount() const override { return Current().mPacketCount; }
    int GetPreviousUpdateNumber() const override { return Current().mPreviousUpdateNumber; }
    int GetUpdateNumber() const override { return 5; }
    Wm3::String GetUpdaterFileName() const override { return "1a2b_updater"; }

private:
    const ClientStep& Current() const { return mScript[mIndex < 0 ? 0 : mIndex]; }

    std::vector<ClientStep> mScript;
    int mIndex = -1;
};

// A console window that keeps what it was told.
class RecordingWindow : public Updater::UpdaterWindow
{
public:
    using UpdaterWindow::UpdaterWindow;

    // Also closed by the user after the given number of steps (never with a
    // negative number).
    bool Step() override
    {
        return UpdaterWindow::Step() && (mStepsBeforeClose < 0 || mStepsBeforeClose-- > 0);
    }
    void SetTitleText(std::u16string_view text) override { mTitles.emplace_back(text); }
    void SetStatusText(std::u16string_view text) override { mStatusTexts.emplace_back(text); }
    void ShowMessage(std::u16string_view text, bool errorIcon) override
    {
        mMessages.emplace_back(text);
        mErrorIcons.push_back(errorIcon);
    }

    // Keeps the question "caption: text" and answers as told.
    bool AskOkCancel(const Wm3::String& caption, const Wm3::String& text, bool) override
    {
        mQuestions.push_back(std::string(caption.GetText()) + ": " + text.GetText());
        return mAnswer;
    }

    bool mAnswer = false;
    std::vector<std::string> mQuestions;
    std::vector<std::u16string> mTitles;
    std::vector<std::u16string> mStatusTexts;
    std::vector<std::u16string> mMessages;
    std::vector<bool> mErrorIcons;
    int mStepsBeforeClose = -1;
};

// The application with a recording window, a scripted client and a lock that
// answers as told.
class TestApp : public Updater::UpdaterApp
{
public:
    TestApp();

    bool AcquireSingleInstance() override;
    void ReleaseSingleInstance() override { mHoldsLock = false; }

    RecordingWindow& Window() { return static_cast<RecordingWindow&>(*mWindow); }
    // Starts the status machine as Run does once the window is up.
    void StartStatus(Updater::WinWatchdogServer* platform);
    void UsePlatform(Updater::WinWatchdogServer* platform) { SetPlatform(platform); }
    void SetRenewalAttempts(int attempts) { mRenewalAttempts = attempts; }

    std::vector<ClientStep> mScript = {{Updater::UpdateClient::Installed}};
    bool mLockFree = true;
    bool mHoldsLock = false;
    int mLockAttempts = 0;

protected:
    std::unique_ptr<Updater::UpdateClient> CreateUpdateClient(const Wm3::String& host,
        const Wm3::String& programPath, const Wm3::String& versionFilePath) override;
};

// Writes the configuration file as the updater stores it.
void WriteConfiguration(const std::string& text, const char* name = "gameconfig.bin");
// The configuration file's text.
std::string ReadConfiguration(const char* name = "gameconfig.bin");
// Leaves in the current directory a commit stopped after its journal: the file's
// new bytes staged beside it, the journal naming them.
void LeaveStoppedCommit(const std::string& name, const std::string& bytes);
// Checks that the run completed the stopped commit of one file, whose name now
// holds the bytes, and logged so before the log's entry.
void ExpectStoppedCommitCompletedBefore(const std::string& name, const std::string& bytes, const std::string& entry);

}
