/*
 * Tests InstalledRelease, a one-line record of a path and the number of the installed release.
 * Format writes the line. Read takes a folder and the path the record must hold, and reports Known
 * with the number, Missing when the name leads to no file, or Damaged with the number -1 for
 * anything else. Each case writes the record into the current directory, or into a folder named to
 * Read, and checks the state and the number it yields.
 */
#include "updater/files/InstalledRelease.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using Updater::InstalledRelease;
using State = Updater::InstalledRelease::State;
using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

class InstalledReleaseTest : public InTemporaryDirectory
{
protected:
    // Every record must begin with exactly this path; a record with another channel's or another
    // game's path is Damaged.
    const String mPath{"/g/pc/live/e/_main.txt.bin"};
};

}

TEST_F(InstalledReleaseTest, TheRecordIsOneLineOfThePathAndTheNumber)
{
    EXPECT_EQ(InstalledRelease::Format(mPath, 7), "/g/pc/live/e/_main.txt.bin 7\n");
    EXPECT_EQ(InstalledRelease::Format(String("/g/pc/test/e/_a b.txt.bin"), 2147483647),
        "/g/pc/test/e/_a b.txt.bin 2147483647\n");
}

// Only a missing record makes a fresh installation; one that is there and cannot
// be read tells nothing, not even that.
TEST_F(InstalledReleaseTest, ARecordThatCannotBeReadIsDamagedNotMissing)
{
    struct Case
    {
        const char* mName;
        std::string mBytes;
        State mState;
        int mNumber;
    };
    // The accepted forms are a missing line end, a Windows line end and leading zeros, up to the
    // largest int. Anything else on the line, an int overflow, a negative number or a second line
    // makes the record Damaged.
    const Case cases[] = {
        {"written by the update", "/g/pc/live/e/_main.txt.bin 7\n", State::Known, 7},
        {"without its line end", "/g/pc/live/e/_main.txt.bin 12", State::Known, 12},
        {"with a Windows line end", "/g/pc/live/e/_main.txt.bin 3\r\n", State::Known, 3},
        {"the largest number", "/g/pc/live/e/_main.txt.bin 2147483647\n", State::Known, 2147483647},
        {"leading zeros", "/g/pc/live/e/_main.txt.bin 007\n", State::Known, 7},
        {"empty", "", State::Damaged, -1},
        {"a line end alone", "\n", State::Damaged, -1},
        {"garbage", "\x7f" "ELF\x02\x01\x01", State::Damaged, -1},
        {"a number past int", "/g/pc/live/e/_main.txt.bin 2147483648\n", State::Damaged, -1},
        {"a number far past int", "/g/pc/live/e/_main.txt.bin 99999999999999999999\n", State::Damaged, -1},
        {"a negative number", "/g/pc/live/e/_main.txt.bin -1\n", State::Damaged, -1},
        {"no number", "/g/pc/live/e/_main.txt.bin \n", State::Damaged, -1},
        {"a number alone", "7\n", State::Damaged, -1},
        {"another channel's path", "/g/pc/test/e/_main.txt.bin 7\n", State::Damaged, -1},
        {"another game's path", "/h/pc/live/e/_main.txt.bin 7\n", State::Damaged, -1},
        {"the path with more before it", "x/g/pc/live/e/_main.txt.bin 7\n", State::Damaged, -1},
        {"a second line", "/g/pc/live/e/_main.txt.bin 7\n/g/pc/live/e/_main.txt.bin 9\n", State::Damaged, -1},
        {"two blanks", "/g/pc/live/e/_main.txt.bin  7\n", State::Damaged, -1},
        {"text after the number", "/g/pc/live/e/_main.txt.bin 7x\n", State::Damaged, -1},
        {"a zero byte", std::string("/g/pc/live/e/_main.txt.bin 7\0\n", 30), State::Damaged, -1},
        {"larger than any record", "/g/pc/live/e/_main.txt.bin " + std::string(5000, '1') + "\n", State::Damaged, -1},
        // Its first 4 KiB alone would read as update 0.
        {"larger than any record, its number in range", "/g/pc/live/e/_main.txt.bin " + std::string(5000, '0') + "7\n",
            State::Damaged, -1},
    };
    for (const Case& test : cases)
    {
        // Each case overwrites the same record in the current directory, which Read consults when
        // its folder is empty.
        UpdaterTest::WriteFile(InstalledRelease::FileName, test.mBytes);
        const InstalledRelease record = InstalledRelease::Read(String(), mPath);
        EXPECT_EQ(record.GetState(), test.mState) << test.mName;
        EXPECT_EQ(record.GetNumber(), test.mNumber) << test.mName;
    }

    std::filesystem::remove(InstalledRelease::FileName);
    EXPECT_EQ(InstalledRelease::Read(String(), mPath).GetState(), State::Missing);
    // A folder with the record's name exists but cannot be read as a record, so it is Damaged
    // rather than Missing.
    std::filesystem::create_directory(InstalledRelease::FileName);
    EXPECT_EQ(InstalledRelease::Read(String(), mPath).GetState(), State::Damaged) << "a folder";
    std::filesystem::remove(InstalledRelease::FileName);

    // Given a folder, Read looks for the record inside it.
    UpdaterTest::WriteFile("game/updater.installed", "/g/pc/live/e/_main.txt.bin 4\n");
    const InstalledRelease inFolder = InstalledRelease::Read(String("game"), mPath);
    EXPECT_EQ(inFolder.GetState(), State::Known);
    EXPECT_EQ(inFolder.GetNumber(), 4);
}

// A record whose name is there but cannot be opened is damaged too, whatever stops
// the opening (a link loop stops it for any user); only a name that leads to no
// file is missing.
TEST_F(InstalledReleaseTest, ARecordThatCannotBeOpenedIsDamaged)
{
    struct Case
    {
        const char* mName;
        std::function<void()> mMake;
        State mState;
        int mNumber;
    };
    namespace fs = std::filesystem;
    const fs::path record = InstalledRelease::FileName;
    // A link that ends at no file counts as Missing, as no file would, while a link loop is
    // Damaged.
    const Case cases[] = {
        {"a link to a record",
            [&] {
                UpdaterTest::WriteFile("kept", "/g/pc/live/e/_main.txt.bin 7\n");
                fs::create_symlink("kept", record);
            },
            State::Known, 7},
        {"a link to itself", [&] { fs::create_symlink(record, record); }, State::Damaged, -1},
        {"two links to each other",
            [&] {
                fs::create_symlink("other", record);
                fs::create_symlink(record, "other");
            },
            State::Damaged, -1},
        {"a link to nothing", [&] { fs::create_symlink("nothing", record); }, State::Missing, -1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        // Each case starts in an empty directory; removing a link removes the link itself, not its
        // target.
        for (const auto& entry : fs::directory_iterator(Directory()))
        {
            fs::remove(entry.path());
        }
        test.mMake();
        const InstalledRelease read = InstalledRelease::Read(String(), mPath);
        EXPECT_EQ(read.GetState(), test.mState);
        EXPECT_EQ(read.GetNumber(), test.mNumber);
    }
}
