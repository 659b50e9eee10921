#include "updater/release/ArchiveInstall.h"
#include "updater/release/Release.h"
#include "updater/release/UpdaterHash.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{


std::string Printed(std::FILE* output)
{
    std::rewind(output);
    char text[256] = {};
    const std::size_t count = std::fread(text, 1, sizeof(text) - 1, output);
    return std::string(text, count);
}

}

using ModesTest = InTemporaryDirectory;

TEST_F(ModesTest, HashModePrintsAndWritesThePlainSha256)
{
    for (const char* content : {"", "updater program"})
    {
        UpdaterTest::WriteFile("updater", content);
        const std::string expected = UpdaterTest::CoreutilsDigest("sha256sum", "updater");
        std::FILE* output = std::tmpfile();
        std::u16string error;
        ASSERT_TRUE(Updater::WriteUpdaterHash(String("updater"), error, output));
        EXPECT_EQ(Printed(output), expected + "\n");
        std::fclose(output);
        EXPECT_EQ(TestSupport::ReadFile("updater.hash"), expected);
    }

    std::filesystem::remove("updater.hash");
    std::filesystem::create_directories("updater.hash/inside");
    std::FILE* output = std::tmpfile();
    std::u16string error;
    EXPECT_FALSE(Updater::WriteUpdaterHash(String("updater"), error, output));
    std::fclose(output);
    EXPECT_EQ(error, u"File Error: could not write hash file\n");
    EXPECT_TRUE(Updater::WriteUpdaterHash(String(), error, nullptr));
}

TEST_F(ModesTest, ArchiveInstallUnpacksAReleasedArchive)
{
    UpdaterTest::WriteFile("src/bin/game.exe", "program");
    UpdaterTest::WriteFile("src/data/a.txt", "text");
    UpdaterTest::WriteFile("old/version.txt", "MagicVersionFile\r\nh u/x\r\n1\r\n\r\n\r\n");
    std::filesystem::create_directories("out");
    Updater::ReleaseOptions options;
    options.mOldVersion = String("old/version.txt");
    options.mNewVersion = String("out/version.txt");
    options.mNewHashes = String("out/hashes.txt");
    options.mSource = String("src/");
    options.mTarget = String("out/");
    options.mTag = String("r1");
    options.mUrl = String("u");
    options.mPlatform = String("pc");
    Updater::Release release(options);
    ASSERT_TRUE(release.WriteHashLists());

    TestSupport::CurrentDirectory inTarget(Directory() / "out");
    Updater::PaketInstall install;
    install.mRoot = String((Directory() / "game").c_str());
    std::filesystem::create_directory(Directory() / "game");
    std::u16string error;
    ASSERT_TRUE(Updater::InstallPaketArchive(String("r1_install_pc_01.qar"), error, install)) << UpdaterTest::Narrow(error);
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/bin/game.exe"), "program");
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/data/a.txt"), UpdaterTest::Scrambled("data/a.txt", "text"));
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"installing r1_install_pc_01.qar", "reading", "descramble", "unpackage", "save",
            "scrambling file data/a.txt", "installed"}));

    EXPECT_TRUE(Updater::InstallPaketArchive(String(), error, install));
    EXPECT_FALSE(Updater::InstallPaketArchive(String("missing.qar"), error, install));
    EXPECT_EQ(UpdaterTest::Narrow(error), "\nArchive: missing.qar");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries().back(), "install error");

    // Keyed by the name as given: a name with its folder descrambles into garbage.
    error.clear();
    TestSupport::CurrentDirectory above(Directory());
    EXPECT_FALSE(Updater::InstallPaketArchive(String("out/r1_install_pc_01.qar"), error, install));
    EXPECT_EQ(UpdaterTest::Narrow(error), "Bad Magic Bytes\nArchive: out/r1_install_pc_01.qar");
}
