#include "updater/package/PaketArchive.h"

#include "platform/Files.h"
#include "updater/files/FileHashing.h"
#include "updater/files/Scrambling.h"
#include "updater/package/PaketHash.h"
#include "updater/package/PaketInfo.h"
#include "updater/package/VersionFile.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <map>

using Updater::PaketInfo;
using Updater::PaketInstall;
using UpdaterTest::Archive;
using UpdaterTest::InTemporaryDirectory;
using UpdaterTest::Payload;
using UpdaterTest::UInt32;
using UpdaterTest::ZeroHash;
using Wm3::String;

namespace
{

PaketInfo GoldenPatch()
{
    const std::string text = TestSupport::ReadFile(UpdaterTest::DataPath("golden/version.txt"));
    Updater::VersionFile file(text.c_str(), String(UpdaterTest::DataPath("golden/installation").c_str()));
    while (!file.Parse())
    {
    }
    EXPECT_FALSE(file.HasError());
    return file.GetDifferingPackets().at(0);
}

std::string GoldenArchive()
{
    return UpdaterTest::Scrambled("r7_patch_pc.qar",
        TestSupport::ReadFile(UpdaterTest::DataPath("golden/r7_patch_pc.qar")));
}

class PaketArchiveTest : public InTemporaryDirectory
{
protected:
    PaketArchiveTest()
    {
        std::filesystem::copy(UpdaterTest::DataPath("golden/installation"), Directory() / "game",
            std::filesystem::copy_options::recursive);
        mInstall.mRoot = String((Directory() / "game").c_str());
        mInstall.mWrongPaketHashText = u"[wrong paket hash]";
        mInstall.mFailFileUpdateText = u"[fail file update]";
    }

    bool Read(const std::string& archive, const PaketInfo* packet)
    {
        mMessage.clear();
        return Updater::ReadPaketArchive(archive.data(), archive.size(), mMessage, packet, mInstall);
    }

    PaketInstall mInstall;
    std::u16string mMessage;
};

}

TEST_F(PaketArchiveTest, TheGoldenPatchInstallsWhatItsPacketLists)
{
    const PaketInfo patch = GoldenPatch();
    ASSERT_TRUE(Read(GoldenArchive(), &patch)) << UpdaterTest::Narrow(mMessage);
    EXPECT_EQ(UpdaterTest::FileDigests(Directory() / "game"),
        UpdaterTest::FileDigests(UpdaterTest::DataPath("golden/installed")));
    const Updater::HashRecord installed = Updater::ComputePaketHash(mInstall.mRoot, patch);
    EXPECT_EQ(Updater::HashToHex(&installed), patch.GetHash().GetText());
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"save", "scrambling file textures/grass.dds", "skip notes/extra.txt",
            "scrambling file a/b/c.txt", "check paket hash ..."}));

    // Without a packet every file goes in.
    ASSERT_TRUE(Read(GoldenArchive(), nullptr));
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/notes/extra.txt"),
        UpdaterTest::Scrambled("notes/extra.txt", "In the archive, not in the packet.\n"));
}

TEST_F(PaketArchiveTest, AWrongPacketHashWritesNothing)
{
    const PaketInfo golden = GoldenPatch();
    PaketInfo wrong(String(ZeroHash.c_str()), golden.GetUrl(), golden.GetSize(), false);
    for (int i = 0; i < golden.GetFiles().GetQuantity(); ++i)
    {
        wrong.AddFile(golden.GetFiles()[i]);
    }
    const auto before = UpdaterTest::FileDigests(Directory() / "game");
    EXPECT_FALSE(Read(GoldenArchive(), &wrong));
    EXPECT_EQ(mMessage, u"[wrong paket hash]");
    EXPECT_EQ(UpdaterTest::FileDigests(Directory() / "game"), before);
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries().back(), "check paket hash ... failed.");

    // A listed file the archive lacks counts as it is installed.
    UpdaterTest::WriteFile(Directory() / "game/kept.exe", "kept");
    PaketInfo partial(String(), String("host/x.qar"), 1, true);
    partial.AddFile(String("kept.exe"));
    partial.AddFile(String("new.exe"));
    const Updater::HashRecord kept = Updater::HashBufferSha256("kept", 4);
    Updater::HashRecord expected = Updater::HashBufferSha256("new", 3);
    expected ^= kept;
    PaketInfo matching(String(Updater::HashToHex(&expected).c_str()), String("host/x.qar"), 1, true);
    matching.AddFile(String("kept.exe"));
    matching.AddFile(String("new.exe"));
    EXPECT_TRUE(Read(Archive(Payload({{"new.exe", "new"}})), &matching)) << UpdaterTest::Narrow(mMessage);
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/new.exe"), "new");
}

TEST_F(PaketArchiveTest, AWrongStrongHashWritesNothing)
{
    PaketInfo patch = GoldenPatch();
    patch.SetStrongHash(String(ZeroHash.c_str()));
    const auto before = UpdaterTest::FileDigests(Directory() / "game");
    EXPECT_FALSE(Read(GoldenArchive(), &patch));
    EXPECT_EQ(mMessage, u"[wrong paket hash]");
    EXPECT_EQ(UpdaterTest::FileDigests(Directory() / "game"), before);
}

// A program is stored plain with its execute bits, and checked in the form the
// release hashes it by its name: scrambled, for a name the scrambler takes.
TEST_F(PaketArchiveTest, AProgramIsStoredPlainAndCheckedInItsReleasedForm)
{
    Updater::SetInstalledPrograms({String("bin/game.bin")});
    const std::string program = "\x7f" "ELF game";
    const std::string released = UpdaterTest::Scrambled("bin/game.bin", program);
    const Updater::HashRecord record = Updater::HashBufferSha256(released.data(), released.size());
    PaketInfo packet(String(Updater::HashToHex(&record).c_str()), String("host/x.qar"), 1, true);
    packet.AddFile(String("bin/game.bin"));
    const bool installed = Read(Archive(Payload({{"bin/game.bin", program}})), &packet);
    Updater::SetInstalledPrograms({});
    ASSERT_TRUE(installed) << UpdaterTest::Narrow(mMessage);
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/bin/game.bin"), program);
    EXPECT_TRUE(Platform::IsExecutableFile((Directory() / "game/bin/game.bin").string()));
}

TEST_F(PaketArchiveTest, AnEmptyTableSucceedsOnlyWhenTheFilesMatchAlready)
{
    const std::string empty = Archive(std::string(5, '\0'));
    PaketInfo nothing(String(ZeroHash.c_str()), String("host/x.qar"), 1, true);
    nothing.AddFile(String("missing.txt"));
    EXPECT_TRUE(Read(empty, &nothing));
    const PaketInfo golden = GoldenPatch();
    EXPECT_FALSE(Read(empty, &golden));
    EXPECT_TRUE(Read(empty, nullptr));
}

TEST_F(PaketArchiveTest, MalformedArchivesInstallNothing)
{
    const std::string good = Payload({{"a.exe", "aaaa"}, {"b/c.exe", "cc"}});
    std::string corrupt = Archive(good);
    corrupt[20] ^= 0x55;
    struct Case
    {
        const char* what;
        std::string archive;
        const char* message;
    };
    const Case cases[] = {
        {"six bytes", Archive(good).substr(0, 6), "Bad Magic Bytes"},
        {"no BZh", UInt32(10) + "BZx" + std::string(20, 'x'), "Bad Magic Bytes"},
        {"stream longer than S", Archive(good, static_cast<std::uint32_t>(good.size() - 1)), "Decompression Error -8"},
        {"stream shorter than S", Archive(good, static_cast<std::uint32_t>(good.size() + 1)), "Decompression Error -7"},
        {"S above the cap", Archive(good, Updater::MaxPaketPayloadSize + 1), "Decompression Error -8"},
        {"corrupt stream", corrupt, "Decompression Error -4"},
        {"payload shorter than an offset", Archive("\x01\x02"), "Bad Archive Header"},
        {"table past the payload", Archive(UInt32(100) + "a.exe" + std::string(5, '\0')), "Bad Archive Header"},
        {"name without its end", Archive(UInt32(9) + "a.exe"), "Bad Archive Header"},
        {"no terminator", Archive(UInt32(10) + "a.exe" + '\0' + "data"), "Bad Archive Header"},
        {"offset inside the table", Archive(UInt32(3) + "a.exe" + std::string(5, '\0') + "x"), "Bad Archive Header"},
        {"offsets going back",
            Archive(UInt32(25) + "a.exe" + '\0' + UInt32(20) + "b.exe" + '\0' + std::string(5, '\0') + "xy"),
            "Bad Archive Header"},
        {"offset past the payload", Archive(UInt32(15) + "a.exe" + '\0' + UInt32(99) + "b" + '\0' + "xxxxx" + "12"),
            "Bad Archive Header"},
        {"name leaving the installation", Archive(Payload({{"../outside.exe", "x"}})), "Bad Archive Header"},
        {"absolute name", Archive(Payload({{"a.exe", "a"}, {(Directory() / "x.exe").string(), "x"}})),
            "Bad Archive Header"},
    };
    const auto before = UpdaterTest::FileDigests(Directory() / "game");
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Read(c.archive, nullptr)) << c.what;
        EXPECT_EQ(UpdaterTest::Narrow(mMessage), c.message) << c.what;
        EXPECT_EQ(UpdaterTest::FileDigests(Directory() / "game"), before) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(Directory() / "outside.exe"));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "x.exe"));

    ASSERT_TRUE(Read(Archive(good), nullptr));
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/b/c.exe"), "cc");
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/a.exe"), "aaaa");
}

TEST_F(PaketArchiveTest, AFileThatCannotBeWrittenIsNamed)
{
    std::filesystem::create_directories(Directory() / "game/a.exe/inside");
    EXPECT_FALSE(Read(Archive(Payload({{"a.exe", "aaaa"}})), nullptr));
    EXPECT_EQ(UpdaterTest::Narrow(mMessage), "[fail file update]\na.exe");
}

TEST_F(PaketArchiveTest, APacketThatCannotBeWrittenWholeChangesNothing)
{
    UpdaterTest::WriteFile(Directory() / "game/blocked", "a file where a folder is needed");
    const auto before = UpdaterTest::FileDigests(Directory() / "game");
    EXPECT_FALSE(Read(Archive(Payload({{"new.exe", "n"}, {"readme.txt", "changed"}, {"blocked/x.exe", "x"}})),
        nullptr));
    EXPECT_EQ(UpdaterTest::Narrow(mMessage), "[fail file update]\nblocked/x.exe");
    EXPECT_EQ(UpdaterTest::FileDigests(Directory() / "game"), before);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Directory() / "game"))
    {
        EXPECT_NE(entry.path().filename().string().rfind(".updater-", 0), 0u) << entry.path();
    }
}

TEST(PaketHashTest, CombinedHashesIgnoreOrderAndMissingFiles)
{
    TestSupport::TempDir folder;
    UpdaterTest::WriteFile(folder / "a.exe", "a");
    UpdaterTest::WriteFile(folder / "b.exe", "b");
    const String root(folder.Path().c_str());
    const auto hashOf = [&](std::initializer_list<const char*> names)
    {
        PaketInfo packet(String(), String(), 0, true);
        for (const char* name : names)
        {
            packet.AddFile(String(name));
        }
        const Updater::HashRecord record = Updater::ComputePaketHash(root, packet);
        return Updater::HashToHex(&record);
    };
    EXPECT_EQ(hashOf({}), ZeroHash);
    EXPECT_EQ(hashOf({"missing", "gone/x"}), ZeroHash);
    EXPECT_EQ(hashOf({"a.exe", "b.exe"}), hashOf({"b.exe", "missing", "a.exe"}));
    EXPECT_EQ(hashOf({"a.exe", "b.exe", "a.exe"}), hashOf({"b.exe"}));
    EXPECT_NE(hashOf({"a.exe"}), hashOf({"b.exe"}));
}
