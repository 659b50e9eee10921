/*
 * Tests the SHA-256 and MD5 file helpers, the file hash cache and HashRecord. Files are hashed in
 * the form the installation stores them: here .dds files are scrambled by their scramble name and
 * .exe files are hashed as they are. The expected digests come from sha256sum or md5sum run on
 * files written in that form. Scrambling and the cache are process-wide switches, so the fixture
 * resets them after each test.
 */
#include "updater/files/FileHashing.h"

#include "updater/files/FileHashCache.h"
#include "updater/files/HashRecord.h"
#include "updater/files/Scrambling.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

using UpdaterTest::InTemporaryDirectory;
using Updater::HashRecord;
using Updater::HashToHex;
using Wm3::String;

namespace
{

// The SHA-256 of empty input, the same text DigestTest expects for the empty message.
const std::string NothingSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// An empty optional becomes nullptr, which HashToHex renders as "0".
std::string Hex(const std::optional<HashRecord>& record)
{
    return HashToHex(record ? &*record : nullptr);
}

// Deterministic bytes that vary along the file, so a wrong offset or block join changes the
// digest.
std::string Mixed(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    return bytes;
}

class FileHashingTest : public InTemporaryDirectory
{
protected:
    // Turns scrambling back on and the cache off and empties it, so one test's switches cannot
    // reach the next.
    ~FileHashingTest() override
    {
        Updater::SetScramblingEnabled(true);
        Updater::SetFileHashCacheEnabled(false);
        Updater::ClearFileHashCache();
    }
};

}

TEST_F(FileHashingTest, EmptyFilesAndBuffersHaveTheDigestOfNothing)
{
    UpdaterTest::WriteFile("empty.dds", "");
    UpdaterTest::WriteFile("empty.exe", "");
    EXPECT_EQ(HashToHex(nullptr), "0");
    const HashRecord buffer = Updater::HashBufferSha256("", 0);
    EXPECT_EQ(HashToHex(&buffer), NothingSha256);
    EXPECT_EQ(Hex(Updater::HashFileSha256(String("empty.dds"), String("empty.dds"))), NothingSha256);
    EXPECT_EQ(Hex(Updater::HashFileSha256(String("empty.exe"), String("empty.exe"))), NothingSha256);
    EXPECT_EQ(Hex(Updater::HashFilePlainSha256(String("empty.dds"))), NothingSha256);
    EXPECT_EQ(Hex(Updater::CachedFileHash(String("empty.dds"))), NothingSha256);
    // The record's last 8 bytes are zero.
    for (int i = HashRecord::DigestSize; i < HashRecord::Size; ++i)
    {
        EXPECT_EQ(buffer.mBytes[static_cast<std::size_t>(i)], 0);
    }
}

TEST_F(FileHashingTest, FilesHashInTheFormTheInstallationStores)
{
    const std::string bytes = Mixed(1000003);
    UpdaterTest::WriteFile("a.dds", bytes);
    UpdaterTest::WriteFile("a.exe", bytes);
    UpdaterTest::WriteFile("stored.dds", UpdaterTest::Scrambled("a.dds", bytes));
    const std::string plain = UpdaterTest::CoreutilsDigest("sha256sum", "a.exe");
    const std::string scrambled = UpdaterTest::CoreutilsDigest("sha256sum", "stored.dds");

    EXPECT_EQ(Hex(Updater::HashFileSha256(String("a.dds"), String("a.dds"))), scrambled);
    EXPECT_EQ(Hex(Updater::HashFileSha256(String("a.exe"), String("a.exe"))), plain);
    EXPECT_EQ(Hex(Updater::HashFilePlainSha256(String("a.dds"))), plain);
    const HashRecord buffer = Updater::HashBufferSha256(bytes.data(), bytes.size());
    EXPECT_EQ(HashToHex(&buffer), plain);
    // Only HashFileSha256 on the .dds file logs scrambling; the .exe, plain and buffer hashes do
    // not.
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{"scrambling file for hashing: a.dds"});

    Updater::SetScramblingEnabled(false);
    EXPECT_EQ(Hex(Updater::HashFileSha256(String("a.dds"), String("a.dds"))), plain);

    EXPECT_FALSE(Updater::HashFileSha256(String("missing.dds"), String("missing.dds")));
    // A missing file or a directory yields no record.
    EXPECT_FALSE(Updater::HashFilePlainSha256(String(".")));
}

TEST_F(FileHashingTest, Md5TextsMatchCoreutils)
{
    const std::string bytes = Mixed(70000);
    UpdaterTest::WriteFile("a.dds", bytes);
    UpdaterTest::WriteFile("stored.dds", UpdaterTest::Scrambled("a.dds", bytes));
    const std::string plain = UpdaterTest::CoreutilsDigest("md5sum", "a.dds");
    EXPECT_STREQ(Updater::Md5FileHex(String("a.dds")).GetText(), plain.c_str());
    EXPECT_EQ(Updater::Md5FileHexStreaming("a.dds"), plain);
    EXPECT_STREQ(Updater::Md5FileHexScrambled(String("a.dds"), String("a.dds")).GetText(),
        UpdaterTest::CoreutilsDigest("md5sum", "stored.dds").c_str());
    // The second name picks the form: "a.dds" hashes the scrambled bytes and "a.exe" the file as
    // it is.
    EXPECT_STREQ(Updater::Md5FileHexScrambled(String("a.dds"), String("a.exe")).GetText(), plain.c_str());

    // The failure texts differ. Md5FileHex gives "0" for a missing file, while the streaming form
    // gives empty text for a missing file but 32 zeros for a null name or a directory.
    EXPECT_STREQ(Updater::Md5FileHex(String("missing")).GetText(), "0");
    EXPECT_EQ(Updater::Md5FileHexStreaming("missing"), "");
    EXPECT_EQ(Updater::Md5FileHexStreaming(nullptr), std::string(32, '0'));
    EXPECT_EQ(Updater::Md5FileHexStreaming("."), std::string(32, '0'));
}

TEST_F(FileHashingTest, ManyFilesOnManyThreadsGiveTheRecordsOfOneByOne)
{
    std::vector<Updater::FileToHash> files;
    for (int i = 0; i < 40; ++i)
    {
        // Every third file is .dds, and sizes grow by 7919 bytes from an empty f0. Even files
        // carry their own name as scramble name; odd files have none and are hashed plain.
        const std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".dds" : ".exe");
        UpdaterTest::WriteFile(name, Mixed(static_cast<std::size_t>(i) * 7919));
        files.push_back({String(name.c_str()), String(i % 2 == 0 ? name.c_str() : "")});
    }
    files.push_back({String("missing.exe"), String()});
    const std::vector<std::optional<HashRecord>> records = Updater::HashFiles(files);
    ASSERT_EQ(records.size(), files.size());
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
    {
        const std::optional<HashRecord> one = files[i].mScrambleName.IsEmpty()
            ? Updater::HashFilePlainSha256(files[i].mPath)
            : Updater::HashFileSha256(files[i].mPath, files[i].mScrambleName);
        EXPECT_EQ(Hex(records[i]), Hex(one)) << i;
    }
    // Records come back in input order, and the missing file at the end gets none.
    EXPECT_FALSE(records.back());
}

TEST_F(FileHashingTest, TheCacheKeepsTheFirstRecordUntilEmptied)
{
    UpdaterTest::WriteFile("a.txt", "first");
    const std::string first = Hex(Updater::HashFilePlainSha256(String("a.txt")));

    Updater::SetFileHashCacheEnabled(true);
    // The first lookup fills the cache, so rewriting the file does not change what a later lookup
    // of the same text returns.
    EXPECT_EQ(Hex(Updater::CachedFileHash(String("a.txt"))), first);
    UpdaterTest::WriteFile("a.txt", "second");
    const std::string second = Hex(Updater::HashFilePlainSha256(String("a.txt")));
    EXPECT_EQ(Hex(Updater::CachedFileHash(String("a.txt"))), first);
    const std::vector<std::optional<HashRecord>> both =
        Updater::CachedFileHashes({String("a.txt"), String("./a.txt"), String("missing")});
    EXPECT_EQ(Hex(both[0]), first);
    // The cache goes by the path text, so "./a.txt" misses and is hashed fresh with the new
    // content.
    EXPECT_EQ(Hex(both[1]), second);
    EXPECT_FALSE(both[2]);

    Updater::ClearFileHashCache();
    EXPECT_EQ(Hex(Updater::CachedFileHash(String("a.txt"))), second);

    Updater::SetFileHashCacheEnabled(false);
    UpdaterTest::WriteFile("a.txt", "first");
    // With the cache off, each lookup hashes the file again.
    EXPECT_EQ(Hex(Updater::CachedFileHash(String("a.txt"))), first);
}

TEST(HashRecordTest, HexTextsXorIntoRecords)
{
    struct Case
    {
        std::string text;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"0aff", {0x0A, 0xFF}},
        {"0AfF", {0x0A, 0xFF}},
        {"0aff1", {0x0A, 0xFF}},
        {"zz11", {0x00, 0x11}},
        {"1z", {0x10}},
        {std::string(100, 'f'), std::vector<int>(40, 0xFF)},
    };
    // XorHexIntoRecord reads pairs of hex digits in either case and XORs each into the next record
    // byte from 0. An odd last digit is dropped, a non-hex character counts as 0, and 100 'f's set
    // only 40 bytes.
    for (const Case& c : cases)
    {
        HashRecord record;
        // Byte 1 starts at 0x0F so the XOR shows: with "0aff" it ends as 0xF0, not 0xFF.
        record.mBytes[1] = 0x0F;
        Updater::XorHexIntoRecord(record, c.text);
        HashRecord expected;
        expected.mBytes[1] = 0x0F;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
        {
            expected.mBytes[i] ^= static_cast<unsigned char>(c.bytes[i]);
        }
        EXPECT_EQ(record, expected) << c.text;
    }
    HashRecord record;
    const HashRecord digest = Updater::HashBufferSha256("abc", 3);
    Updater::XorHexIntoRecord(record, HashToHex(&digest));
    // XORing a digest's hex into a fresh record rebuilds that record exactly, zero tail included.
    EXPECT_EQ(record, digest);
}
