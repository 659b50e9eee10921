#include "updater/package/VersionFile.h"

#include "updater/files/FileHashing.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

using Updater::PaketInfo;
using Updater::VersionFile;
using UpdaterTest::ZeroHash;
using Wm3::String;

namespace
{

const std::string Header = "MagicVersionFile\r\nabc host:81/dir/updater.exe\r\n12\r\nprevious.txt.bin\r\n\r\n";

// Parses to the end; answers the number of calls.
int ReadAll(VersionFile& file)
{
    // Starts at 1 because the loop condition already made the first call; the cap turns a Parse
    // that never reports the end into a test failure instead of a hang.
    int calls = 1;
    while (!file.Parse())
    {
        ++calls;
        if (calls > 10000)
        {
            ADD_FAILURE() << "the reading does not end";
            break;
        }
    }
    return calls;
}


}

TEST(VersionFileTest, MalformedTextsFailAtTheirLine)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"MagicVersionFile\nabc u/x\n1\n\n\n", "Bad VersionFile! (no magic) line 0"},
        {"magicVersionFile\r\n", "Bad VersionFile! (no magic) line 0"},
        {"MagicVersionFile\r\nabc\r\n", "Bad VersionFile! (no space) line 1"},
        {"MagicVersionFile\r\nabc host/dir/\r\n", "Bad VersionFile! (no slash) line 1"},
        {"MagicVersionFile\r\nabc u/x\r\nx7\r\n", "Bad VersionFile! (update number) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n\r\n", "Bad VersionFile! (update number) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7x\r\n", "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7 /g/_main.txt.bin\r\n", "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7  " + ZeroHash + "\r\n", "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7 " + ZeroHash + "\r\n", "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7 /p " + ZeroHash.substr(1) + "\r\n", "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7 /p " + std::string(64, 'A') + "\r\n",
            "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7 /p " + ZeroHash + " \r\n", "Bad VersionFile! (binding) line 2"},
        {"MagicVersionFile\r\nabc u/x\r\n7\r\n", "Bad VersionFile! (short file) line 3"},
        {"", "Bad VersionFile! (short file) line 0"},
        {Header + "hash\r\n", "Bad VersionFile! (no paket hash) line 5"},
        {Header + "hash url\r\n", "Bad VersionFile! (no paket url) line 5"},
        {Header + "hash url 300\r\n", "Bad VersionFile! (no paket size) line 5"},
        {Header + ZeroHash + " url 300 patch\r\na.txt\r\n", "Bad VersionFile! (end of file) line 7"},
        {Header + "\r\n" + ZeroHash + " url 300 patch\r\n../a.txt\r\n\r\n", "Bad VersionFile! (bad file name) line 7"},
        {Header + ZeroHash + " url 300 patch\r\n/etc/passwd\r\n\r\n", "Bad VersionFile! (bad file name) line 6"},
    };
    for (const Case& c : cases)
    {
        VersionFile file(c.text.c_str());
        ReadAll(file);
        EXPECT_TRUE(file.HasError()) << c.text;
        EXPECT_EQ(UpdaterTest::Narrow(file.GetMessage()), c.message) << c.text;
    }
}

TEST(VersionFileTest, HeaderFieldsAndLineRules)
{
    struct Case
    {
        std::string text;
        const char* updaterName;
    };
    const Case cases[] = {
        {Header, "updater.exe"},
        {"MagicVersionFile\rabc host:81/dir/updater.exe\r12\rprevious.txt.bin\r\r", "updater.exe"},
        {"MagicVersionFile\r\nabc updater\r\n12\r\nprevious.txt.bin\r\n" + ZeroHash + " url 1 patch\r\n",
            "updater"},
        {"MagicVersionFile\r\nabc host/updater\r\n12\r\nprevious.txt.bin\r\nxy", "updater"},
    };
    for (const Case& c : cases)
    {
        VersionFile file(c.text.c_str());
        ReadAll(file);
        ASSERT_FALSE(file.HasError()) << UpdaterTest::Narrow(file.GetMessage());
        EXPECT_STREQ(file.GetUpdaterHash().GetText(), "abc");
        // The name is the part after the last slash, e.g. host:81/dir/updater.exe gives
        // updater.exe.
        EXPECT_STREQ(file.GetUpdaterName().GetText(), c.updaterName);
        EXPECT_EQ(file.GetUpdateNumber(), 12);
        EXPECT_STREQ(file.GetVersionHash().GetText(), "previous.txt.bin");
        EXPECT_TRUE(file.GetDifferingPackets().empty());
        EXPECT_TRUE(file.GetMatchingPackets().empty());
    }
    // One character after the last line end is no line: the file is short.
    VersionFile shortFile("MagicVersionFile\r\nabc u/x\r\n7\r\nv\rx");
    ReadAll(shortFile);
    EXPECT_EQ(UpdaterTest::Narrow(shortFile.GetMessage()), "Bad VersionFile! (short file) line 4");
}

// After the update number, line 2 may bind the file to the path it was made for and
// to its predecessor's SHA-256; the path may hold blanks, the hash follows the last.
TEST(VersionFileTest, LineTwoMayBindTheFileToItsPathAndPredecessor)
{
    const std::string sha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    struct Case
    {
        std::string line;
        const char* path;
        std::string predecessor;
    };
    // A bare number leaves the file unbound with empty path and predecessor; in the third case the
    // path keeps its inner blank because only the last blank separates the hash.
    const Case cases[] = {
        {"12", "", ""},
        {"12 /g/pc/live/e/_main.txt.bin " + sha, "/g/pc/live/e/_main.txt.bin", sha},
        {"12 /g/pc/test/e/_a.b c.txt.bin " + ZeroHash, "/g/pc/test/e/_a.b c.txt.bin", ZeroHash},
    };
    for (const Case& c : cases)
    {
        const std::string text = "MagicVersionFile\r\nabc u/x\r\n" + c.line + "\r\nprevious.txt.bin\r\n\r\n";
        VersionFile file(text.c_str());
        ReadAll(file);
        ASSERT_FALSE(file.HasError()) << UpdaterTest::Narrow(file.GetMessage());
        EXPECT_EQ(file.GetUpdateNumber(), 12) << c.line;
        // Bound exactly when a path was given.
        EXPECT_EQ(file.IsBound(), *c.path != '\0') << c.line;
        EXPECT_STREQ(file.GetBoundPath().GetText(), c.path);
        EXPECT_EQ(file.GetPredecessorSha256().GetText(), c.predecessor);
    }
}

TEST(VersionFileTest, PacketsAreSortedByTheInstalledFiles)
{
    // Only have.exe exists, so missing.exe and dir/have.exe contribute no installed file.
    TestSupport::TempDir installation;
    UpdaterTest::WriteFile(installation / "have.exe", "installed");
    const Updater::HashRecord have = Updater::HashBufferSha256("installed", 9);
    const std::string haveHash = Updater::HashToHex(&have);

    // Packet a lists only a missing file and carries ZeroHash; b lists have.exe plus a missing
    // file and carries have.exe's hash; c carries that hash but names dir\have.exe. The extra
    // empty line after a shows that blank lines between packets are skipped. The results show
    // missing files add nothing: a and b match, c differs.
    const std::string text = Header + ZeroHash + " host/a.qar 100 patch\r\nmissing.exe\r\n\r\n\r\n" + haveHash +
        " host/b.qar 200 Patch\r\nhave.exe\r\nmissing.exe\r\n\r\n" + haveHash + " host/c.qar 300 install\r\n" +
        "dir\\have.exe\r\n\r\n";
    VersionFile file(text.c_str(), String(installation.Path().c_str()));
    const int calls = ReadAll(file);
    ASSERT_FALSE(file.HasError()) << UpdaterTest::Narrow(file.GetMessage());
    // One Parse call per line, so the call count equals the line count; progress after the last
    // call is (calls - 1) / calls, e.g. 0.9 for 10 calls.
    EXPECT_EQ(calls, file.GetLineCount());
    EXPECT_FLOAT_EQ(file.GetProgress(), (calls - 1.0f) / calls);

    ASSERT_EQ(file.GetMatchingPackets().size(), 2u);
    const PaketInfo& zeros = file.GetMatchingPackets()[0];
    EXPECT_FALSE(zeros.IsFull());
    EXPECT_STREQ(zeros.GetUrl().GetText(), "host/a.qar");
    EXPECT_EQ(zeros.GetSize(), 100);
    const PaketInfo& capital = file.GetMatchingPackets()[1];
    // Only the exact lowercase type patch gives a non-full packet; b's Patch counts as full.
    EXPECT_TRUE(capital.IsFull());
    EXPECT_EQ(capital.GetFiles().GetQuantity(), 2);

    ASSERT_EQ(file.GetDifferingPackets().size(), 1u);
    const PaketInfo& differing = file.GetDifferingPackets()[0];
    // Backslashes in file names become slashes, and HasFile compares case-sensitively.
    EXPECT_STREQ(differing.GetFiles()[0].GetText(), "dir/have.exe");
    EXPECT_TRUE(differing.HasFile(String("dir/have.exe")));
    EXPECT_FALSE(differing.HasFile(String("DIR/have.exe")));

    // The copy keeps both packet lists and their hashes.
    const VersionFile copy(file);
    EXPECT_EQ(copy.GetMatchingPackets().size(), 2u);
    EXPECT_STREQ(copy.GetDifferingPackets()[0].GetHash().GetText(), haveHash.c_str());
}

TEST(VersionFileTest, ATaggedLineFourGivesOneStrongHashPerPacket)
{
    const std::string head = "MagicVersionFile\r\nabc u/x\r\n3\r\n\r\nPaketSha256";
    const std::string strong(64, 'a');
    const std::string packet = ZeroHash + " url 1 patch\r\nmissing.txt\r\n\r\n";
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {head + " " + strong.substr(1) + "\r\n" + packet, "Bad VersionFile! (paket hashes) line 4"},
        {head + " " + std::string(64, 'A') + "\r\n" + packet, "Bad VersionFile! (paket hashes) line 4"},
        {head + " " + strong.substr(1) + "g\r\n" + packet, "Bad VersionFile! (paket hashes) line 4"},
        {head + "  " + strong + "\r\n" + packet, "Bad VersionFile! (paket hashes) line 4"},
        {head + " " + strong + " \r\n" + packet, "Bad VersionFile! (paket hashes) line 4"},
        {head + " " + strong + strong + "\r\n" + packet, "Bad VersionFile! (paket hashes) line 4"},
        {head + " " + strong + "\r\n" + packet + packet, "Bad VersionFile! (paket hash count) line 8"},
        {head + " " + strong + " " + strong + "\r\n" + packet, "Bad VersionFile! (paket hash count) line 8"},
        {head + "\r\n" + packet, "Bad VersionFile! (paket hash count) line 5"},
    };
    for (const Case& c : cases)
    {
        VersionFile file(c.text.c_str());
        ReadAll(file);
        EXPECT_TRUE(file.HasError()) << c.text;
        EXPECT_EQ(UpdaterTest::Narrow(file.GetMessage()), c.message) << c.text;
    }

    // The strong hash binds each record to its name, which the XOR hash cannot: the
    // second packet holds the same records under exchanged names.
    TestSupport::TempDir installation;
    UpdaterTest::WriteFile(installation / "have.exe", "installed");
    const std::string combined = "a51a6c19a1ffc7416827e89adf20749d23ad42452c396cf7e627409f2896922c";
    // Both packets carry the same XOR hash and the same strong hash and differ only in the order
    // of their two file lines; only a matches, so the XOR hash alone could not have sorted them.
    const std::string text = head + " 68f64e05635ec6672026a2af4f705260e665b6997462466b9b75c1ff6280a045 " +
        "68f64e05635ec6672026a2af4f705260e665b6997462466b9b75c1ff6280a045\r\n" + combined +
        " host/a.qar 1 patch\r\nhave.exe\r\nmissing.txt\r\n\r\n" + combined +
        " host/b.qar 1 patch\r\nmissing.txt\r\nhave.exe\r\n\r\n";
    VersionFile file(text.c_str(), String(installation.Path().c_str()));
    ReadAll(file);
    ASSERT_FALSE(file.HasError()) << UpdaterTest::Narrow(file.GetMessage());
    EXPECT_TRUE(file.HasPaketHashes());
    ASSERT_EQ(file.GetMatchingPackets().size(), 1u);
    EXPECT_STREQ(file.GetMatchingPackets()[0].GetUrl().GetText(), "host/a.qar");
    EXPECT_STREQ(file.GetMatchingPackets()[0].GetStrongHash().GetText(),
        "68f64e05635ec6672026a2af4f705260e665b6997462466b9b75c1ff6280a045");
    ASSERT_EQ(file.GetDifferingPackets().size(), 1u);
    EXPECT_STREQ(file.GetDifferingPackets()[0].GetUrl().GetText(), "host/b.qar");
}

TEST(VersionFileTest, LineFourWithoutTheTagIsIgnored)
{
    const std::string text = "MagicVersionFile\r\nabc u/x\r\n3\r\n\r\n" + ZeroHash + " url 1 patch\r\n";
    VersionFile file(text.c_str());
    // Progress is zero before the first Parse call.
    EXPECT_FLOAT_EQ(file.GetProgress(), 0.0f);
    ReadAll(file);
    EXPECT_FALSE(file.HasError()) << UpdaterTest::Narrow(file.GetMessage());
    EXPECT_FALSE(file.HasPaketHashes());
    EXPECT_TRUE(file.GetMatchingPackets().empty());
    EXPECT_STREQ(file.GetVersionHash().GetText(), "");
}

TEST(VersionFileTest, TheGoldenFileReadsAgainstItsInstallation)
{
    // Reads a stored version file against a stored installation directory; the expected
    // predecessor digest and packet size are computed from the data files with sha256sum and the
    // filesystem.
    const std::string text = TestSupport::ReadFile(UpdaterTest::DataPath("golden/version.txt"));
    VersionFile file(text.c_str(), String(UpdaterTest::DataPath("golden/installation").c_str()));
    ReadAll(file);
    ASSERT_FALSE(file.HasError()) << UpdaterTest::Narrow(file.GetMessage());
    EXPECT_STREQ(file.GetUpdaterAddress().GetText(), "updates.test:8080/game/pc/updater");
    EXPECT_STREQ(file.GetUpdaterName().GetText(), "updater");
    EXPECT_EQ(file.GetUpdateNumber(), 7);
    EXPECT_STREQ(file.GetVersionHash().GetText(), "6.txt.bin");
    EXPECT_STREQ(file.GetBoundPath().GetText(), "/game/pc/live/e/_main.txt.bin");
    EXPECT_EQ(file.GetPredecessorSha256().GetText(),
        UpdaterTest::CoreutilsDigest("sha256sum", UpdaterTest::DataPath("golden/6.txt")));

    EXPECT_TRUE(file.HasPaketHashes());
    // Of the two packets, the patch differs from the installation and the full packet matches it.
    ASSERT_EQ(file.GetDifferingPackets().size(), 1u);
    const PaketInfo& patch = file.GetDifferingPackets()[0];
    EXPECT_STREQ(patch.GetStrongHash().GetText(), "2a8b5ba4afdf7fb7f771c12bbc21b794500b34aa2c7d591b3c233a01e69c4f8a");
    EXPECT_FALSE(patch.IsFull());
    EXPECT_STREQ(patch.GetUrl().GetText(), "updates.test:8080/game/r7_patch_pc.qar");
    EXPECT_EQ(patch.GetSize(),
        static_cast<int>(std::filesystem::file_size(UpdaterTest::DataPath("golden/r7_patch_pc.qar"))));
    EXPECT_EQ(patch.GetFiles().GetQuantity(), 3);

    ASSERT_EQ(file.GetMatchingPackets().size(), 1u);
    EXPECT_TRUE(file.GetMatchingPackets()[0].IsFull());
    EXPECT_TRUE(file.GetMatchingPackets()[0].HasFile(String("readme.txt")));
}
