#include "updater/package/PaketArchive.h"

#include "platform/Files.h"
#include "platform/RootedFiles.h"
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

namespace
{

PaketInfo PacketOf(const std::vector<std::pair<std::string, std::string>>& files, int size = 1)
{
    Updater::HashRecord combined;
    for (const auto& [name, bytes] : files)
    {
        const std::string stored =
            Updater::ShouldScramble(String(name.c_str())) ? UpdaterTest::Scrambled(name, bytes) : bytes;
        combined ^= Updater::HashBufferSha256(stored.data(), stored.size());
    }
    PaketInfo packet(String(Updater::HashToHex(&combined).c_str()), String("host/x.qar"), size, false);
    for (const auto& file : files)
    {
        packet.AddFile(String(file.first.c_str()));
    }
    return packet;
}

bool HasTemporaries(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (Platform::IsStagingName(entry.path().filename().string()))
        {
            return true;
        }
    }
    return false;
}

}

// Two entries the installation would find as one file refuse the archive before
// anything is staged, whatever the packet lists: the packet's hash sees one copy,
// while each copy would take the file's place in turn.
TEST_F(PaketArchiveTest, ANameTwiceRefusesTheArchiveBeforeAnythingIsStaged)
{
    const std::string genuine = "the genuine readme";
    const PaketInfo packet = PacketOf({{"readme.txt", genuine}, {"data/x.txt", "x"}});
    struct Case
    {
        const char* mWhat;
        std::vector<std::pair<std::string, std::string>> mEntries;
        const char* mLine;
    };
    const Case cases[] = {
        {"the same name", {{"readme.txt", "evil"}, {"data/x.txt", "x"}, {"readme.txt", genuine}},
            "refused archive: the name readme.txt appears twice"},
        {"the name in other letter case", {{"README.TXT", "evil"}, {"data/x.txt", "x"}, {"readme.txt", genuine}},
            "refused archive: the name readme.txt appears twice"},
        {"a backslash for the slash", {{"readme.txt", genuine}, {"data\\x.txt", "evil"}, {"data/x.txt", "x"}},
            "refused archive: the name data/x.txt appears twice"},
        {"letters beyond ASCII", {{"data/\xC3\x89" "b\xC3\xA8ne", "one"}, {"data/\xC3\xA9" "B\xC3\x88NE", "two"}},
            "refused archive: the name data/\xC3\xA9" "B\xC3\x88NE appears twice"},
        {"a step of its own", {{"./readme.txt", "evil"}, {"readme.txt", genuine}, {"data/x.txt", "x"}},
            "refused archive: a malformed entry table"},
    };
    const auto before = UpdaterTest::FileDigests(Directory() / "game");
    for (const Case& test : cases)
    {
        for (const PaketInfo* given : {&packet, static_cast<const PaketInfo*>(nullptr)})
        {
            SCOPED_TRACE(std::string(test.mWhat) + (given ? ", with the packet" : ", without a packet"));
            std::filesystem::remove("updater.log");
            EXPECT_FALSE(Read(Archive(Payload(test.mEntries)), given));
            EXPECT_EQ(UpdaterTest::Narrow(mMessage), "Bad Archive Header");
            EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), (std::vector<std::string>{"save", test.mLine}));
            EXPECT_EQ(UpdaterTest::FileDigests(Directory() / "game"), before);
            EXPECT_FALSE(HasTemporaries(Directory() / "game"));
        }
    }
    ASSERT_TRUE(Read(Archive(Payload({{"data/x.txt", "x"}, {"readme.txt", genuine}})), &packet))
        << UpdaterTest::Narrow(mMessage);
}

// An archive holds at most twice as many entries as its packet lists (the entries
// it does not list are skipped); the refusal is one line, not one per entry.
TEST_F(PaketArchiveTest, EntriesAreCappedByWhatThePacketLists)
{
    const PaketInfo packet = PacketOf({{"new.exe", "new"}});
    ASSERT_TRUE(Read(Archive(Payload({{"new.exe", "new"}, {"extra.exe", "extra"}})), &packet))
        << UpdaterTest::Narrow(mMessage);
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game/extra.exe"));

    std::filesystem::remove("updater.log");
    std::vector<std::pair<std::string, std::string>> bomb = {{"new.exe", "new"}};
    for (int i = 0; i < 20000; ++i)
    {
        bomb.emplace_back("unlisted/" + std::to_string(i), "");
    }
    EXPECT_FALSE(Read(Archive(Payload(bomb)), &packet));
    EXPECT_EQ(UpdaterTest::Narrow(mMessage), "Bad Archive Header");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"save", "refused archive: more than 2 entries"}));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game/unlisted"));
}

TEST(PaketTableTest, TheTableHoldsAtMostTheEntriesAllowed)
{
    const std::string payload = Payload({{"a.exe", "a"}, {"b.exe", "b"}, {"c.exe", "c"}});
    const std::pair<std::size_t, bool> cases[] = {{0, false}, {2, false}, {3, true}, {1000, true}};
    for (const auto& [allowed, read] : cases)
    {
        std::vector<Updater::PaketArchiveEntry> entries;
        std::string reason;
        EXPECT_EQ(Updater::ReadPaketTable(payload.data(), static_cast<std::uint32_t>(payload.size()), allowed,
                      entries, reason),
            read)
            << allowed;
        EXPECT_EQ(reason, read ? "" : "more than " + std::to_string(allowed) + " entries");
        EXPECT_EQ(entries.size(), read ? 3u : allowed);
    }
}

TEST(PaketTableTest, APayloadIsCappedByItsArchivesSize)
{
    const std::pair<std::int64_t, std::uint32_t> cases[] = {{-5, 134217728u}, {0, 134217728u}, {524288, 134217728u},
        {524289, 134217984u}, {4194304, 1073741824u}, {std::int64_t(1) << 40, 1073741824u}};
    for (const auto& [size, cap] : cases)
    {
        EXPECT_EQ(Updater::PaketPayloadCap(size), cap) << size;
    }
}

TEST_F(PaketArchiveTest, APacketUnpacksToNoMoreThanItsSizeAllows)
{
    const std::string payload = Payload({{"new.exe", "new"}});
    const PaketInfo packet = PacketOf({{"new.exe", "new"}}, 600000);
    EXPECT_FALSE(Read(Archive(payload, 153600001), &packet));
    EXPECT_EQ(UpdaterTest::Narrow(mMessage), "Decompression Error -8");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"save", "refused archive: it unpacks to 153600001 bytes, more than 153600000"}));
    // Within the cap the announcement is only checked against the stream.
    EXPECT_FALSE(Read(Archive(payload, 153600000), &packet));
    EXPECT_EQ(UpdaterTest::Narrow(mMessage), "Decompression Error -7");
}

// Want of memory while an archive unpacks refuses it, with its line, and the
// process goes on. Memory runs out here in a child process whose address space
// is capped a little above what it uses.
TEST_F(PaketArchiveTest, WantOfMemoryRefusesTheArchive)
{
    if (!UpdaterTest::AddressSpaceCapHolds)
    {
        GTEST_SKIP() << "no address-space cap under the sanitizers";
    }
    const std::string zeros = TestSupport::ReadFile(UpdaterTest::DataPath("golden/zeros.qar"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            UpdaterTest::CapAddressSpace(16 << 20);
            const bool read = Read(zeros, nullptr);
            std::_Exit(!read && mMessage == u"Decompression Error -3" &&
                        UpdaterTest::UpdaterLogEntries().back() == "refused archive: no memory to unpack it"
                    ? 0
                    : 1);
        },
        testing::ExitedWithCode(0), "");
}
