#include "updater/server/ReleaseInstall.h"

#include "platform/RootedFiles.h"
#include "system/ScrambleFileData.h"
#include "updater/files/FileHashing.h"
#include "updater/files/InstallJournal.h"
#include "updater/files/InstalledRelease.h"
#include "updater/files/Scrambling.h"
#include "updater/package/PaketArchive.h"
#include "updater/package/PaketHash.h"

#include "KillAtFileChange.h"
#include "ServedReleases.h"
#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

using Updater::PaketInfo;
using Updater::ReleaseInstall;
using Updater::VersionFile;
using UpdaterTest::ServedReleases;
using Wm3::String;

namespace
{

using Files = std::map<std::string, std::string>;

// The installation's files by their short digests, and its record ("none"
// without one).
struct InstallationState
{
    Files mFiles;
    std::string mRecord;

    auto operator<=>(const InstallationState&) const = default;
};

void PrintTo(const InstallationState& state, std::ostream* out)
{
    *out << testing::PrintToString(state.mFiles) << " record " << state.mRecord;
}

// Releases published to a folder, their archives read from it as the update server
// would send them; the installation is the current directory.
class ReleaseInstallTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    void Publish(const std::vector<Files>& releases)
    {
        for (std::size_t release = 0; release < releases.size(); ++release)
        {
            const std::string tag = "r" + std::to_string(release);
            for (const auto& [name, bytes] : releases[release])
            {
                UpdaterTest::WriteFile(mSources.Path() / tag / name, bytes);
            }
            mReleases.Publish(tag, mSources.Path() / tag);
        }
    }

    // The version file of the release, read against the installation as it is.
    VersionFile Read(const std::string& tag) const
    {
        const std::string text = TestSupport::ReadFile(mReleases.PlainVersionFilePath(tag));
        VersionFile file(text.c_str());
        while (!file.Parse())
        {
        }
        EXPECT_FALSE(file.HasError());
        return file;
    }

    // Makes the installation hold exactly the files (as it stores them) and the
    // record, when there is one.
    void InstallOnly(const Files& files, const std::string& record) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(Directory()))
        {
            std::filesystem::remove_all(entry.path());
        }
        for (const auto& [name, bytes] : files)
        {
            UpdaterTest::WriteFile(name, Stored(name, bytes));
        }
        if (record != "none")
        {
            UpdaterTest::WriteFile(Updater::InstalledRelease::FileName, record);
        }
    }

    static std::string Stored(const std::string& name, const std::string& bytes)
    {
        return Updater::ShouldScramble(String(name.c_str())) ? UpdaterTest::Scrambled(name, bytes) : bytes;
    }

    static InstallationState Expected(const Files& files, const std::string& record)
    {
        InstallationState state{{}, record};
        for (const auto& [name, bytes] : files)
        {
            state.mFiles[name] = UpdaterTest::ShortDigest(Stored(name, bytes));
        }
        return state;
    }

    // The installation's files (the log and the record aside) and its record.
    InstallationState State() const
    {
        InstallationState state{UpdaterTest::FileDigests(Directory()), "none"};
        state.mFiles.erase("updater.log");
        state.mFiles.erase(Updater::InstalledRelease::FileName);
        if (std::filesystem::exists(Updater::InstalledRelease::FileName))
        {
            state.mRecord = TestSupport::ReadFile(Updater::InstalledRelease::FileName);
        }
        return state;
    }

    // Names below the installation that a stopped commit could leave: its journal
    // and staging temporaries.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Directory()))
        {
            const std::string name = entry.path().filename().string();
            if (Platform::IsStagingName(name) || name == Updater::InstallJournal::FileName)
            {
                found.push_back(name);
            }
        }
        return found;
    }

    // Stages the packet's archive, read from the folder as the update server would
    // send it, in the release's commit; false with the message when it fails.
    static bool Stage(ReleaseInstall& install, const PaketInfo& packet, const std::filesystem::path& archives,
        std::u16string& message)
    {
        const std::string url = packet.GetUrl().GetText();
        const std::string name = url.substr(url.rfind('/') + 1);
        std::string archive = TestSupport::ReadFile(archives / name);
        Wm3::ScrambleFileData(String(name.c_str()), archive.data(), static_cast<int>(archive.size()));
        Updater::PaketInstall into;
        into.mCommit = &install.GetCommit();
        return Updater::ReadPaketArchive(archive.data(), archive.size(), message, &packet, into);
    }

    // Takes the planned releases as the update-server client does, the archives
    // read from the folder; false at the first failure.
    static bool Take(ReleaseInstall& install, const std::filesystem::path& archives)
    {
        while (!install.IsDone())
        {
            const std::vector<PaketInfo> packets = install.NextPackets();
            for (const PaketInfo& packet : packets)
            {
                std::u16string message;
                if (!Stage(install, packet, archives, message))
                {
                    return false;
                }
            }
            std::string differing;
            String failed;
            if (packets.empty() && !install.CommitRelease(differing, failed))
            {
                return false;
            }
        }
        return true;
    }

    TestSupport::TempDir mRoot;
    TestSupport::TempDir mSources;
    ServedReleases mReleases{mRoot.Path(), "127.0.0.1:9", "0 host/u"};
    const String mRecordPath{mReleases.NewestPath().c_str()};
};

}

// The installation is stopped (SIGKILL) at every call that changes a file while
// releases are taken, then started again (the journal's recovery): it holds one
// release whole with that release's number, whatever the moment. The moments
// span staging, the journal, the renames, the removals, the record and the
// journal's removal, in each commit. A chain commits release by release; the
// newest release taken whole, its patch and its install packet, commits once. A
// file the installation holds that no release lists, and a kept name, never go.
TEST_F(ReleaseInstallTest, AStopAnywhereLeavesOneReleaseWholeWithItsNumber)
{
    std::vector<Files> files(3);
    files[0] = {{"a.txt", "a0"}, {"b.txt", "b0"}, {"gone/z.txt", "z0"}, {"keep.bin", "k0"}};
    files[1] = files[0];
    files[1]["a.txt"] = "a1";
    files[1]["new/d.txt"] = "d1";
    files[1].erase("keep.bin");
    files[2] = files[1];
    files[2]["b.txt"] = "b2";
    files[2].erase("gone/z.txt");
    Publish(files);
    const Files user = {{"notes.txt", "the player's"}};
    const auto with = [](Files release, const Files& more) {
        release.insert(more.begin(), more.end());
        return release;
    };
    const auto record = [this](int number) { return Updater::InstalledRelease::Format(mRecordPath, number); };

    struct Case
    {
        const char* mName;
        std::string mStartRecord;
        std::vector<std::string> mTags;
        bool mWhole;
        std::vector<InstallationState> mAllowed;
    };
    const Case cases[] = {
        {"a chain of two releases", record(0), {"r1", "r2"}, false,
            {Expected(with(files[0], user), record(0)), Expected(with(files[1], with(user, {{"keep.bin", "k0"}})), record(1)),
                Expected(with(files[2], with(user, {{"keep.bin", "k0"}})), record(2))}},
        {"the newest release whole", "none", {"r2"}, true,
            {Expected(with(files[0], user), "none"), Expected(with(files[2], with(user, files[0])), record(2))}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        std::set<InstallationState> seen;
        bool killed = true;
        int moments = 0;
        InstallOnly(with(files[0], user), test.mStartRecord);
        std::vector<VersionFile> releases;
        for (const std::string& tag : test.mTags)
        {
            releases.push_back(Read(tag));
        }
        const VersionFile installed = Read("r0");
        for (int n = 1; killed && n < 1000; ++n)
        {
            InstallOnly(with(files[0], user), test.mStartRecord);
            const UpdaterTest::KillOutcome outcome = UpdaterTest::RunKilledAtFileChange(
                [&] {
                    ReleaseInstall install(mRecordPath, {String("keep.bin")});
                    install.Plan(releases, test.mWhole ? nullptr : &installed);
                    _exit(Take(install, mReleases.ArchiveFolder()) ? 0 : 1);
                },
                n);
            if (outcome == UpdaterTest::KillOutcome::Untraced)
            {
                GTEST_SKIP() << "this system does not let a test trace its child";
            }
            killed = outcome == UpdaterTest::KillOutcome::Killed;
            moments += killed ? 1 : 0;
            Updater::InstallJournal::Recover(String());
            const InstallationState state = State();
            EXPECT_NE(std::find(test.mAllowed.begin(), test.mAllowed.end(), state), test.mAllowed.end())
                << "stopped at change " << n << ": " << testing::PrintToString(state);
            EXPECT_TRUE(Leftovers().empty()) << "stopped at change " << n;
            seen.insert(state);
            if (!killed)
            {
                EXPECT_EQ(state, test.mAllowed.back());
            }
        }
        EXPECT_EQ(seen, std::set<InstallationState>(test.mAllowed.begin(), test.mAllowed.end()));
        EXPECT_GE(moments, 10);
    }
}

// A file of a release that cannot take its place (a folder that is not empty
// holds its name) fails the release's commit by its name: the release number
// stays, the record does not name the release, and the release after it is not
// taken. A record that cannot be written fails the same way.
TEST_F(ReleaseInstallTest, AFileThatCannotTakeItsPlaceStopsAtItsRelease)
{
    std::vector<Files> files(4);
    files[0] = {{"a.txt", "a0"}, {"b.txt", "b0"}, {"new/d.txt", "d0"}};
    files[1] = files[0];
    files[1]["a.txt"] = "a1";
    files[2] = files[1];
    files[2]["b.txt"] = "b2";
    files[2]["new/d.txt"] = "d2";
    files[2]["e.txt"] = "e2";
    files[3] = files[2];
    files[3]["c.txt"] = "c3";
    Publish(files);
    const std::vector<VersionFile> releases = {Read("r1"), Read("r2"), Read("r3")};
    const VersionFile installed = Read("r0");

    using State = Updater::InstalledRelease::State;
    struct Case
    {
        std::string mBlocked;
        State mRecordState;
    };
    const Case cases[] = {
        {"b.txt", State::Known},
        {"new/d.txt", State::Known},
        {"e.txt", State::Known},
        {Updater::InstalledRelease::FileName, State::Damaged},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mBlocked);
        InstallOnly(files[0], Updater::InstalledRelease::Format(mRecordPath, 0));
        ReleaseInstall install(mRecordPath, {});
        install.Plan(releases, &installed);
        std::string differing;
        String failed;
        // As the update-server client takes them, up to the first failure.
        bool taking = true;
        while (taking && !install.IsDone())
        {
            const std::vector<PaketInfo> packets = install.NextPackets();
            for (const PaketInfo& packet : packets)
            {
                std::u16string message;
                taking = taking && Stage(install, packet, mReleases.ArchiveFolder(), message);
            }
            if (taking && packets.empty())
            {
                // Once the second release is staged, a folder takes the file's name.
                if (install.GetCommittedNumber() == 1)
                {
                    std::filesystem::remove(test.mBlocked);
                    UpdaterTest::WriteFile(std::filesystem::path(test.mBlocked) / "inside", "a folder's file");
                }
                taking = install.CommitRelease(differing, failed);
            }
        }
        EXPECT_FALSE(taking);
        EXPECT_EQ(differing, "");
        EXPECT_STREQ(failed.GetText(), test.mBlocked.c_str());
        EXPECT_EQ(install.GetCommittedNumber(), 1);
        const Updater::InstalledRelease record = Updater::InstalledRelease::Read(String(), mRecordPath);
        EXPECT_EQ(record.GetState(), test.mRecordState);
        EXPECT_EQ(record.GetNumber(), test.mRecordState == State::Known ? 1 : -1);
        EXPECT_FALSE(std::filesystem::exists("c.txt"));
        EXPECT_TRUE(Leftovers().empty());
    }
}

// Two packets of one release that give one file different bytes each pass their
// own check as they are staged, but the release does not hold together: it
// commits nothing, and what was staged goes.
TEST_F(ReleaseInstallTest, AReleaseWhosePacketsDoNotAllMatchCommitsNothing)
{
    const std::filesystem::path archives = mRoot.Path() / "files";
    std::string text = "MagicVersionFile\r\n0 host/u\r\n1\r\n\r\nPaketSha256";
    std::string blocks;
    for (const auto& [archive, bytes] : {std::pair<std::string, std::string>{"a.qar", "first"}, {"b.qar", "second"}})
    {
        const Updater::HashRecord record = Updater::HashBufferSha256(bytes.data(), bytes.size());
        Wm3::Array<String> names;
        names.Append(String("f.dll"));
        text += " " + Updater::StrongPaketHash(names, {record});
        const std::string stored = UpdaterTest::Scrambled(archive,
            UpdaterTest::Archive(UpdaterTest::Payload({{"f.dll", bytes}})));
        UpdaterTest::WriteFile(archives / archive, stored);
        blocks += Updater::HashToHex(&record) + " host/" + archive + " " + std::to_string(stored.size()) +
            (archive == "a.qar" ? " patch" : " install") + "\r\nf.dll\r\n\r\n";
    }
    text += "\r\n" + blocks;
    VersionFile release(text.c_str());
    while (!release.Parse())
    {
    }
    ASSERT_FALSE(release.HasError()) << UpdaterTest::Narrow(release.GetMessage());
    ASSERT_EQ(release.GetDifferingPackets().size(), 2u);

    ReleaseInstall install(mRecordPath, {});
    install.Plan({release}, nullptr);
    const std::vector<PaketInfo> packets = install.NextPackets();
    ASSERT_EQ(packets.size(), 2u);
    for (const PaketInfo& packet : packets)
    {
        std::u16string message;
        ASSERT_TRUE(Stage(install, packet, archives, message)) << UpdaterTest::Narrow(message);
    }
    EXPECT_TRUE(install.NextPackets().empty());
    std::string differing;
    String failed;
    EXPECT_FALSE(install.CommitRelease(differing, failed));
    EXPECT_EQ(differing, "a.qar");
    EXPECT_EQ(install.GetCommittedNumber(), -1);
    EXPECT_FALSE(std::filesystem::exists("f.dll"));
    EXPECT_FALSE(std::filesystem::exists(Updater::InstalledRelease::FileName));
    EXPECT_TRUE(Leftovers().empty());
}
