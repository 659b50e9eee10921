/*
 * Implements the test doubles and file helpers declared in the fixture header. ScriptedClient
 * advances through its script once per Step, and TestApp records lock attempts and hands the
 * application a ScriptedClient built from a copy of mScript. The free functions write and read the
 * configuration and stage an interrupted install for the journal tests. Tests must set mScript
 * before Configure or Run creates the client.
 */
#include "UpdaterAppFixture.h"

#include "platform/RootedFiles.h"
#include "updater/files/ConfigFile.h"
#include "updater/files/InstallJournal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace UpdaterAppTest
{

// The first call moves mIndex from -1 to 0, and later calls advance until the last entry, which
// then repeats; e.g. with {FetchingVersionFile, Installed} the first Step returns false and the
// second and later ones return true.
bool ScriptedClient::Step(std::chrono::steady_clock::time_point)
{
    if (mIndex + 1 < static_cast<int>(mScript.size()))
    {
        ++mIndex;
    }
    const int state = Current().mState;
    return state == Offline || state == UpdaterSaved || state == Installed || state == Failed;
}

TestApp::TestApp()
{
    mOwnVersionNumber = 33;
    mPlatformName = "pc";
    mWindow = std::make_unique<RecordingWindow>(this);
}

bool TestApp::AcquireSingleInstance()
{
    ++mLockAttempts;
    // mHoldsLock mirrors the answer so tests can see whether Run released the lock again.
    mHoldsLock = mLockFree;
    return mLockFree;
}

void TestApp::StartStatus(Updater::WinWatchdogServer* platform)
{
    ASSERT_TRUE(GetWindow()->Initialize(1, "", nullptr, GetLanguage(), GetProductTitle(), GetUpdateClient(),
        !IsRestricted(), !IsHidden()));
    SetPlatform(platform);
    SetStatus(Start);
}

std::unique_ptr<Updater::UpdateClient> TestApp::CreateUpdateClient(const Wm3::String&, const Wm3::String&,
    const Wm3::String&)
{
    // The script is copied here, so changing mScript after the client exists does not reach it.
    return std::make_unique<ScriptedClient>(mScript);
}

void WriteConfiguration(const std::string& text, const char* name)
{
    ASSERT_TRUE(Updater::WriteConfig(text.c_str(), name));
}

std::string ReadConfiguration(const char* name)
{
    Wm3::String text;
    EXPECT_TRUE(Updater::ReadConfig(name, text));
    return text.GetText();
}

void LeaveStoppedCommit(const std::string& name, const std::string& bytes)
{
    Updater::JournalStep step;
    // A result of 0 means the bytes were staged; step.mFile receives the staged file the journal
    // will name.
    ASSERT_EQ(Platform::StageFileBeneath("", name, bytes.data(), bytes.size(), false, step.mFile), 0);
    ASSERT_TRUE(Updater::InstallJournal::Write(Wm3::String(), {step}));
}

void ExpectStoppedCommitCompletedBefore(const std::string& name, const std::string& bytes, const std::string& entry)
{
    EXPECT_EQ(TestSupport::ReadFile(name), bytes);
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    const auto completed = std::find(log.begin(), log.end(),
        "install journal: an interrupted install of 1 steps completed, 1 put in place now, 0 removed now, 0 could "
        "not be");
    // If the completion line is missing, its iterator is end and the check fails; a missing entry
    // also yields end, so only the completion line has to be present.
    EXPECT_LT(completed, std::find(log.begin(), log.end(), entry)) << testing::PrintToString(log);
}

}
