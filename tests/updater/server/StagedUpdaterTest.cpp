#include "updater/server/StagedUpdater.h"

#include "UpdaterTestFiles.h"
#include "platform/Files.h"
#include "platform/RootedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Updater::StagedUpdater;

namespace
{

// The names in the current directory.
std::vector<std::string> StagedNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string CoreutilsSha256(const std::string& bytes)
{
    UpdaterTest::WriteFile("hashed", bytes);
    const std::string text = UpdaterTest::CoreutilsDigest("sha256sum", "hashed");
    std::filesystem::remove("hashed");
    return text;
}

using StagedUpdaterTest = UpdaterTest::InTemporaryDirectory;

}

// The bytes go to a staging temporary as they come; the file takes its name, ready
// to run, only when whole and of the SHA-256 the version file gives.
TEST_F(StagedUpdaterTest, TheUpdaterTakesItsNameOnlyWithItsHash)
{
    const std::string program = "#!/bin/sh\necho renewed\n";
    struct Case
    {
        const char* mWhat;
        std::vector<std::string> mPieces;
        std::string mHash;
        StagedUpdater::Outcome mOutcome;
    };
    const Case cases[] = {
        {"whole, in pieces", {"#!/bin/sh\n", "echo ", "renewed\n"}, CoreutilsSha256(program),
            StagedUpdater::Outcome::Stored},
        {"another hash", {"#!/bin/sh\n", "echo evil\n"}, CoreutilsSha256(program), StagedUpdater::Outcome::HashDiffers},
        {"nothing came", {}, CoreutilsSha256(program), StagedUpdater::Outcome::NotStored},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        {
            StagedUpdater staged("1a2b_updater");
            if (!test.mPieces.empty())
            {
                ASSERT_TRUE(staged.Begin());
            }
            for (const std::string& piece : test.mPieces)
            {
                ASSERT_TRUE(staged.Write(piece.data(), piece.size()));
                // Nothing under the name while it arrives: one temporary of the
                // staging form, which the next start's repair removes.
                const std::vector<std::string> names = StagedNames();
                ASSERT_EQ(names.size(), 1u);
                EXPECT_TRUE(Platform::IsStagingName(names[0])) << names[0];
            }
            EXPECT_EQ(staged.Commit(test.mHash), test.mOutcome);
        }
        if (test.mOutcome == StagedUpdater::Outcome::Stored)
        {
            EXPECT_EQ(StagedNames(), std::vector<std::string>{"1a2b_updater"});
            EXPECT_EQ(TestSupport::ReadFile("1a2b_updater"), program);
            EXPECT_TRUE(Platform::IsExecutableFile("1a2b_updater"));
            std::filesystem::remove("1a2b_updater");
        }
        else
        {
            EXPECT_TRUE(StagedNames().empty()) << testing::PrintToString(StagedNames());
        }
    }
}

// A reply that starts over (a redirect, a direct attempt) drops what came before;
// a file that never took its name goes with the object.
TEST_F(StagedUpdaterTest, WhatDidNotTakeItsNameNeverStays)
{
    {
        StagedUpdater staged("1a2b_updater");
        ASSERT_TRUE(staged.Begin());
        ASSERT_TRUE(staged.Write("first reply", 11));
        ASSERT_TRUE(staged.Begin());
        ASSERT_TRUE(staged.Write("second", 6));
        EXPECT_EQ(StagedNames().size(), 1u);
        EXPECT_EQ(staged.Commit(CoreutilsSha256("second")), StagedUpdater::Outcome::Stored);
    }
    EXPECT_EQ(StagedNames(), std::vector<std::string>{"1a2b_updater"});
    EXPECT_EQ(TestSupport::ReadFile("1a2b_updater"), "second");
    {
        StagedUpdater staged("3c_updater");
        ASSERT_TRUE(staged.Begin());
        ASSERT_TRUE(staged.Write("cut short", 9));
    }
    EXPECT_EQ(StagedNames(), std::vector<std::string>{"1a2b_updater"});
}
