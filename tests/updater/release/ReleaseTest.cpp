/*
 * Tests the release builder end to end: each test writes files under src, builds a release from
 * options that point at old/, src and out, then reads back the hash list and version file it wrote
 * and installs its archives into a fresh folder. Build makes a new Release on each call, so a test
 * may change mOptions and build again. mError and mVersionFileMd5 hold the last build's results.
 * InstallInto parses out/version.txt and installs each differing packet from out, then checks the
 * packet hash over what it wrote. StoredSource gives the digests a correct installation must end
 * with.
 */
#include "updater/release/ArchiveInstall.h"
#include "updater/release/Release.h"

#include "updater/files/FileHashing.h"
#include "updater/package/PaketArchive.h"
#include "updater/package/PaketHash.h"
#include "updater/package/VersionFile.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using Updater::Release;
using Updater::ReleaseOptions;
using UpdaterTest::InTemporaryDirectory;
using UpdaterTest::ZeroHash;
using Wm3::String;

namespace
{

// The previous version file. Its third line holds 41, and a build given old hashes names the next
// number, 42, as the patching test checks.
const std::string OldVersion = "MagicVersionFile\r\nabcdef updates.test/game/updater\r\n41\r\nolder\r\n\r\n";

// Splits on '\n' and drops a trailing '\r', so CRLF files compare as plain strings; "x\r\n\r\n"
// gives {"x", ""}, which is why expected lists end in "".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        // The emptiness check comes first because back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}




class ReleaseTest : public InTemporaryDirectory
{
protected:
    // Runs after InTemporaryDirectory's constructor, so every relative path here lands in the
    // test's own temporary folder; out must exist before a build can write into it.
    ReleaseTest()
    {
        UpdaterTest::WriteFile("old/version.txt", OldVersion);
        std::filesystem::create_directories("out");
        mOptions.mOldVersion = String("old/version.txt");
        mOptions.mNewVersion = String("out/version.txt");
        mOptions.mNewHashes = String("out/hashes.txt");
        mOptions.mSource = String("src");
        mOptions.mTarget = String("out");
        mOptions.mTag = String("r8");
        mOptions.mUrl = String("updates.test/game");
        mOptions.mPlatform = String("pc");
        mOptions.mVersionFilePath = String(VersionFilePath);
    }

    // The version file names itself by this path on its third line, before the number and hash of
    // the previous version file.
    static constexpr const char* VersionFilePath = "/game/pc/live/e/_main.txt.bin";

    // Copies the error text and the MD5 before the Release is destroyed; a failed build leaves the
    // MD5 empty, as the long-name test checks.
    bool Build()
    {
        Release release(mOptions);
        const bool built = release.WriteHashLists();
        mError = UpdaterTest::Narrow(release.GetErrorText());
        mVersionFileMd5 = release.GetVersionFileMd5();
        return built;
    }

    // Reads the new version file against the installation and installs every
    // differing packet from the target folder; answers whether all went well.
    bool InstallInto(const std::filesystem::path& installation)
    {
        const std::string text = TestSupport::ReadFile("out/version.txt");
        Updater::VersionFile file(text.c_str(), String(installation.c_str()));
        // Parse answers false until the whole text is consumed, so the loop has no body.
        while (!file.Parse())
        {
        }
        EXPECT_FALSE(file.HasError());
        bool installed = true;
        for (const Updater::PaketInfo& packet : file.GetDifferingPackets())
        {
            const std::string url = packet.GetUrl().GetText();
            // The text after the last '/', e.g. "updates.test/game/r8_patch_pc.qar" gives
            // "r8_patch_pc.qar", which is both the file in out and the key Scrambled uses.
            const std::string name = url.substr(url.rfind('/') + 1);
            const std::string archive = UpdaterTest::Scrambled(name, TestSupport::ReadFile("out/" + name));
            std::u16string message;
            Updater::PaketInstall install;
            install.mRoot = String(installation.c_str());
            // installed is on the right of && so every packet is still read and checked after one
            // fails.
            installed = Updater::ReadPaketArchive(archive.data(), archive.size(), message, &packet, install) &&
                installed;
            EXPECT_EQ(message, u"") << name;
            // Rehashes what was written under the root; a match shows the files landed in the
            // stored form the version file expects.
            const Updater::HashRecord record = Updater::ComputePaketHash(install.mRoot, packet);
            EXPECT_EQ(Updater::HashToHex(&record), packet.GetHash().GetText()) << name;
        }
        return installed;
    }

    // The digests of the source files in the form an installation stores them.
    std::map<std::string, std::string> StoredSource() const
    {
        std::map<std::string, std::string> stored;
        for (const auto& [name, digest] : UpdaterTest::FileDigests("src"))
        {
            const std::optional<Updater::HashRecord> record =
                Updater::HashFileSha256(String(("src/" + name).c_str()), String(name.c_str()));
            // Keeps the first 16 hex characters, the short form FileDigests reports.
            stored[name] = Updater::HashToHex(&*record).substr(0, 16);
        }
        return stored;
    }

    // Defaults set in the constructor; tests change single fields before calling Build.
    ReleaseOptions mOptions;
    std::string mError;
    std::string mVersionFileMd5;
};

}

TEST_F(ReleaseTest, AFirstReleaseInstallsIntoAnEmptyInstallation)
{
    UpdaterTest::WriteFile("src/readme.txt", "read me");
    UpdaterTest::WriteFile("src/bin/game", "\x7f" "ELF");
    UpdaterTest::WriteFile("src/data/a.dds", std::string(5000, 'a'));
    UpdaterTest::WriteFile("src/data/empty.dds", "");
    // Files under .svn are left out of the release, so only four names appear below.
    UpdaterTest::WriteFile("src/.svn/entries", "hidden");
    ASSERT_TRUE(Build()) << mError;

    const std::vector<std::string> hashes = Lines(TestSupport::ReadFile("out/hashes.txt"));
    // Entries come sorted by name, each a 64-character hash, a space and the name.
    ASSERT_EQ(hashes.size(), 4u);
    EXPECT_EQ(hashes[0].substr(64), " bin/game");
    EXPECT_EQ(hashes[1].substr(64), " data/a.dds");
    EXPECT_EQ(hashes[2], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 data/empty.dds");
    EXPECT_EQ(hashes[3].substr(64), " readme.txt");

    const std::vector<std::string> version = Lines(TestSupport::ReadFile("out/version.txt"));
    // At least 13 lines: 8 for the header and patch block, then the install block's four names and
    // its blank terminator.
    ASSERT_GE(version.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(version.begin(), version.begin() + 8),
        (std::vector<std::string>{"MagicVersionFile", "abcdef updates.test/game/updater",
            // Bound to its path; there is no previous version file to name.
            "0 /game/pc/live/e/_main.txt.bin " + ZeroHash, "",
            // The strong hashes: the empty patch's, the SHA-256 of nothing, and the
            // install packet's over its names and stored forms.
            "PaketSha256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 "
            "d5ddb808a2c27346607d57a3ca1bb023308f1630e7e04b326c0af82d1ac07a72",
            ZeroHash + " updates.test/game/r8_patch_pc.qar " +
                std::to_string(std::filesystem::file_size("out/r8_patch_pc.qar")) + " patch",
            "", version[7]}));
    // The install packet's hash cannot be written down ahead, so only the text after its 64 hex
    // characters is compared.
    EXPECT_EQ(version[7].substr(64), " updates.test/game/r8_install_pc_01.qar " +
            std::to_string(std::filesystem::file_size("out/r8_install_pc_01.qar")) + " install");
    EXPECT_EQ(std::vector<std::string>(version.begin() + 8, version.end()),
        (std::vector<std::string>{"bin/game", "data/a.dds", "data/empty.dds", "readme.txt", ""}));
    // The reported MD5 must equal md5sum's over the written file.
    EXPECT_EQ(mVersionFileMd5, UpdaterTest::CoreutilsDigest("md5sum", "out/version.txt"));

    std::filesystem::create_directory("installation");
    ASSERT_TRUE(InstallInto("installation"));
    EXPECT_EQ(UpdaterTest::FileDigests("installation"), StoredSource());
}

TEST_F(ReleaseTest, ANextReleasePatchesTheChangedFiles)
{
    UpdaterTest::WriteFile("src/same.txt", "same");
    UpdaterTest::WriteFile("src/changed.txt", "before");
    UpdaterTest::WriteFile("src/removed.txt", "gone soon");
    // The first build writes its hash list into old, where the second build reads it as the
    // previous list.
    mOptions.mNewHashes = String("old/hashes.txt");
    ASSERT_TRUE(Build()) << mError;
    std::filesystem::create_directory("installation");
    ASSERT_TRUE(InstallInto("installation"));

    UpdaterTest::WriteFile("src/changed.txt", "after");
    UpdaterTest::WriteFile("src/added.txt", "new");
    std::filesystem::remove("src/removed.txt");
    mOptions.mOldHashes = String("old/hashes.txt");
    mOptions.mNewHashes = String("out/hashes.txt");
    mOptions.mTag = String("r9");
    ASSERT_TRUE(Build()) << mError;

    const std::vector<std::string> hashes = Lines(TestSupport::ReadFile("out/hashes.txt"));
    // Three lines, not four: removed.txt is gone from the list.
    ASSERT_EQ(hashes.size(), 3u);
    // The previous list's order first, then the new files.
    EXPECT_EQ(hashes[0].substr(64), " changed.txt");
    EXPECT_EQ(hashes[1].substr(64), " same.txt");
    EXPECT_EQ(hashes[2].substr(64), " added.txt");

    const std::vector<std::string> version = Lines(TestSupport::ReadFile("out/version.txt"));
    // Bound to the previous version file's bytes.
    EXPECT_EQ(version[2],
        "42 /game/pc/live/e/_main.txt.bin " + UpdaterTest::CoreutilsDigest("sha256sum", "old/version.txt"));
    EXPECT_EQ(version[3], "version.txt.txt.bin");
    EXPECT_EQ(version[5].substr(64, 35), " updates.test/game/r9_patch_pc.qar ");
    // The patch block lists the changed and added files; the install block after it lists the
    // unchanged one.
    EXPECT_EQ(std::vector<std::string>(version.begin() + 6, version.begin() + 9),
        (std::vector<std::string>{"changed.txt", "added.txt", ""}));
    EXPECT_EQ(std::vector<std::string>(version.begin() + 10, version.end()),
        (std::vector<std::string>{"same.txt", ""}));

    // Installs into the folder already holding the first release.
    ASSERT_TRUE(InstallInto("installation"));
    std::map<std::string, std::string> expected = StoredSource();
    // Nothing tells the installation to delete removed.txt, so it stays in its stored form next to
    // the new files.
    expected["removed.txt"] = UpdaterTest::ShortDigest(UpdaterTest::Scrambled("removed.txt", "gone soon"));
    EXPECT_EQ(UpdaterTest::FileDigests("installation"), expected);
}

TEST_F(ReleaseTest, InstallPacketsCloseAtThreeMebibytes)
{
    // A packet closes once its files reach 3 MiB: alone for a, at exactly 3 MiB for
    // b to d, past it for e to g; h is the rest.
    const std::size_t mebibyte = 1 << 20;
    UpdaterTest::WriteFile("src/a.bin", std::string(4 * mebibyte, '\0'));
    for (const char* name : {"src/b.bin", "src/c.bin", "src/d.bin", "src/e.bin", "src/f.bin"})
    {
        UpdaterTest::WriteFile(name, std::string(mebibyte, '\0'));
    }
    UpdaterTest::WriteFile("src/g.bin", std::string(mebibyte + mebibyte / 2, '\0'));
    UpdaterTest::WriteFile("src/h.bin", "tail");
    // The module name goes into every archive name, as "r8_main_..." below shows.
    mOptions.mModule = String("main");
    ASSERT_TRUE(Build()) << mError;

    std::vector<std::string> headers;
    for (const std::string& line : Lines(TestSupport::ReadFile("out/version.txt")))
    {
        // Packet header lines have a space at index 64, right after the 64-character hash; file
        // name lines are too short or have none there.
        if (line.size() > 64 && line[64] == ' ')
        {
            const std::size_t start = line.find("r8_");
            // Cuts from "r8_" to the next space, e.g. "r8_main_install_pc_02.qar".
            headers.push_back(line.substr(start, line.find(' ', start) - start));
        }
    }
    // One patch and four install packets: a; b to d; e to g; h.
    EXPECT_EQ(headers, (std::vector<std::string>{"r8_main_patch_pc.qar", "r8_main_install_pc_01.qar",
                           "r8_main_install_pc_02.qar", "r8_main_install_pc_03.qar", "r8_main_install_pc_04.qar"}));
    const std::string version = TestSupport::ReadFile("out/version.txt");
    // " install" then CRLF-separated names and a blank line show exactly which files the packet
    // holds.
    EXPECT_NE(version.find(" install\r\nb.bin\r\nc.bin\r\nd.bin\r\n\r\n"), std::string::npos) << version;
    EXPECT_NE(version.find(" install\r\nh.bin\r\n\r\n"), std::string::npos) << version;
    EXPECT_TRUE(std::filesystem::exists("out/r8_main_install_pc_04.qar"));
    std::filesystem::create_directory("installation");
    ASSERT_TRUE(InstallInto("installation"));
    EXPECT_EQ(UpdaterTest::FileDigests("installation"), StoredSource());
}

TEST_F(ReleaseTest, EntryNamesLongerThanTheTableTakesAreRefused)
{
    // 122 characters fit.
    const std::string longest(118, 'n');
    UpdaterTest::WriteFile("src/" + longest + ".exe", "fits");
    ASSERT_TRUE(Build()) << mError;

    // 123 characters: one more than fits, and the error names the install archive that would hold
    // it.
    UpdaterTest::WriteFile("src/" + longest + "x.exe", "too long");
    EXPECT_FALSE(Build());
    EXPECT_EQ(mError,
        "File Error: name of file '" + longest + "x.exe' is too long for archive 'out/r8_install_pc_01.qar'");
    // A failed build gives no version file digest.
    EXPECT_EQ(mVersionFileMd5, "");
}

TEST_F(ReleaseTest, FailuresLeaveTheirTexts)
{
    UpdaterTest::WriteFile("src/a.txt", "a");
    struct Case
    {
        const char* what;
        ReleaseOptions options;
        const char* oldHashes;
        const char* error;
    };
    ReleaseOptions noOldVersion = mOptions;
    noOldVersion.mOldVersion = String("missing.txt");
    ReleaseOptions noHashesFolder = mOptions;
    noHashesFolder.mNewHashes = String("nowhere/hashes.txt");
    ReleaseOptions noVersionFolder = mOptions;
    noVersionFolder.mNewVersion = String("nowhere/version.txt");
    ReleaseOptions listed = mOptions;
    listed.mOldHashes = String("old/hashes.txt");
    // The last two cases reuse one options set and differ only in the old hash list they find on
    // disk.
    const Case cases[] = {
        {"old version", noOldVersion, "", "File Error: Could not read old_version 'missing.txt'"},
        {"new hashes", noHashesFolder, "", "File Error: Could not write to new_hashes 'nowhere/hashes.txt'"},
        {"new version", noVersionFolder, "", "File Error: Could not write to new_version 'nowhere/version.txt'"},
        {"hash only", listed, "abc a.txt\r\n0123\r\n",
            "Syntax Error: no filename found in old_hashes 'old/hashes.txt' at line 2"},
        {"empty line", listed, "\r\n", "Syntax Error: no hash found in old_hashes 'old/hashes.txt' at line 1"},
    };
    for (const Case& c : cases)
    {
        // Rewritten each time; only the cases naming old/hashes.txt read it.
        UpdaterTest::WriteFile("old/hashes.txt", c.oldHashes);
        // Build reads mOptions, so each case swaps in its own.
        mOptions = c.options;
        EXPECT_FALSE(Build()) << c.what;
        EXPECT_EQ(mError, c.error) << c.what;
    }

    // A file that changes between the scan and the archive cannot be copied.
    Release release(listed);
    Updater::HashListEntry entry{"hash", String("a.txt"), true, 5, String()};
    // 0 means no archive was built; the name gains the r8_ prefix and goes into out.
    EXPECT_EQ(release.BuildPaketArchive(String("x.qar"), {entry}), 0u);
    EXPECT_EQ(UpdaterTest::Narrow(release.GetErrorText()),
        "File Error: could not copy file 'src/a.txt' to archive 'out/r8_x.qar'");
    // A source that is not there fails at opening, before any copy.
    entry.mName = String("gone.txt");
    EXPECT_EQ(release.BuildPaketArchive(String("x.qar"), {entry}), 0u);
    EXPECT_EQ(UpdaterTest::Narrow(release.GetErrorText()), "File Error: could not open file 'src/gone.txt'");
}

TEST_F(ReleaseTest, ArchiveInstallUnpacksAReleasedArchive)
{
    UpdaterTest::WriteFile("src/bin/game.exe", "program");
    UpdaterTest::WriteFile("src/data/a.txt", "text");
    ASSERT_TRUE(Build()) << mError;

    // InstallPaketArchive finds the archive by the name given, relative to the current directory.
    TestSupport::CurrentDirectory inTarget(Directory() / "out");
    Updater::PaketInstall install;
    install.mRoot = String((Directory() / "game").c_str());
    std::filesystem::create_directory(Directory() / "game");
    std::u16string error;
    ASSERT_TRUE(Updater::InstallPaketArchive(String("r8_install_pc_01.qar"), error, install))
        << UpdaterTest::Narrow(error);
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/bin/game.exe"), "program");
    // game.exe is kept as released, a.txt in its scrambled form, as the log line "scrambling file
    // data/a.txt" shows.
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/data/a.txt"), UpdaterTest::Scrambled("data/a.txt", "text"));
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"installing r8_install_pc_01.qar", "reading", "descramble", "unpackage", "save",
            "scrambling file data/a.txt", "installed"}));

    // An empty name succeeds without doing anything.
    EXPECT_TRUE(Updater::InstallPaketArchive(String(), error, install));
    EXPECT_FALSE(Updater::InstallPaketArchive(String("missing.qar"), error, install));
    // A missing archive gives an error ending in its name.
    EXPECT_EQ(UpdaterTest::Narrow(error), "\nArchive: missing.qar");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries().back(), "install error");

    // Keyed by the name as given: a name with its folder descrambles into garbage.
    error.clear();
    // From the parent folder the archive must be named with its folder, which changes the key.
    TestSupport::CurrentDirectory above(Directory());
    EXPECT_FALSE(Updater::InstallPaketArchive(String("out/r8_install_pc_01.qar"), error, install));
    EXPECT_EQ(UpdaterTest::Narrow(error), "Bad Magic Bytes\nArchive: out/r8_install_pc_01.qar");
}
