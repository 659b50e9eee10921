/*
 * Exercises ArchiveFileStream through a FileLocator. Each test writes bytes built by
 * ArchiveFixture into a temporary directory, opens them by name, and checks the header fields, the
 * entry directory, entry reads, seeking and the log. Damaged archives are made by editing built
 * bytes. Where a later check must be reached, the checksum is recomputed after the edit.
 * LogCapture confirms that sound archives log nothing and that each refusal logs exactly one line.
 */
#include "system/ArchiveFileStream.h"

#include "ArchiveFixture.h"
#include "foundation/object/SmartPointer.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "system/FileLocator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using TestSupport::LogCapture;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::ArchiveFileStream;
using Wm3::FileLocator;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

// An archive file written into a fresh directory and opened through a locator
// whose one search path is that directory.
class ArchiveFileStreamTest : public testing::Test
{
protected:
    ArchiveFileStreamTest()
        : mLocator(new FileLocator)
    {
        mLocator->AddSearchPath((mDirectory.Path().string() + "/").c_str(), false, true);
    }

    ArchiveFileStream* Open(const std::string& bytes)
    {
        // Each call rewrites the one file data.pak, so the damage loops need a fresh locator to
        // read each new version.
        WriteFile(mDirectory / "data.pak", bytes);
        return mLocator->GetArchive("data.pak");
    }

    // Opens the bytes through a new locator, which keeps no archive opened before.
    ArchiveFileStream* OpenAnew(const std::string& bytes)
    {
        // The new locator replaces the fixture's, so the next GetArchive reads the rewritten file.
        mLocator = new FileLocator;
        mLocator->AddSearchPath((mDirectory.Path().string() + "/").c_str(), false, false);
        return Open(bytes);
    }

    // The entry's bytes, or "<failed>".
    static std::string Read(ArchiveFileStream& archive, const char* name)
    {
        char* buffer = nullptr;
        int size = -1;
        if (!archive.ReadEntry(name, buffer, size))
        {
            return "<failed>";
        }
        // ReadEntry hands back a buffer and size; the bytes are copied and the buffer is released
        // with std::free.
        std::string bytes(buffer, static_cast<std::size_t>(size));
        std::free(buffer);
        return bytes;
    }

    TempDir mDirectory;
    SmartPointer<FileLocator> mLocator;
};

}

TEST_F(ArchiveFileStreamTest, ReadsTheHeaderAndEveryEntry)
{
    LogCapture capture;
    // The entries include a name differing only in case, a repeated name and an empty entry;
    // header value 0x12345678 and flag 7 go into Build and are read back unchanged.
    const std::string bytes = ArchiveFixture::Build(
        {{"tex/a.png", "alpha"}, {"Tex/a.png", "upper"}, {"tex/a.png", "second"}, {"empty", ""}, {"b", "bravo!"}},
        0x12345678, 7);
    ArchiveFileStream* archive = Open(bytes);

    EXPECT_EQ(archive->GetName(), String("data.pak"));
    EXPECT_EQ(archive->GetSize(), static_cast<int>(bytes.size()));
    EXPECT_EQ(archive->GetHeaderValue(), 0x12345678);
    EXPECT_EQ(archive->GetHeaderFlag(), 7);
    // The stored checksum is expected as the little-endian 32-bit value in bytes 8 to 11 of the
    // file.
    EXPECT_EQ(archive->GetStoredChecksum(), static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[8]))
            | static_cast<unsigned char>(bytes[9]) << 8 | static_cast<unsigned char>(bytes[10]) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[11])) << 24);
    // All five entries are listed with the duplicates, so the directory is not de-duplicated.
    ASSERT_EQ(archive->GetEntries().GetQuantity(), 5);
    EXPECT_EQ(archive->GetEntries()[4].mName, String("b"));
    EXPECT_EQ(archive->GetEntries()[4].mSize, 6);

    // Names compare byte for byte; of two entries with one name the first wins.
    EXPECT_EQ(Read(*archive, "tex/a.png"), "alpha");
    EXPECT_EQ(Read(*archive, "Tex/a.png"), "upper");
    EXPECT_EQ(Read(*archive, "b"), "bravo!");
    EXPECT_EQ(Read(*archive, "TEX/A.PNG"), "<failed>");
    EXPECT_EQ(Read(*archive, "missing"), "<failed>");
    EXPECT_THAT(capture.Messages(), IsEmpty());
}

TEST_F(ArchiveFileStreamTest, EmptyEntryInsideTheFileReadsAsAnEmptyBuffer)
{
    ArchiveFileStream* archive = Open(ArchiveFixture::Build({{"empty", ""}, {"b", "bravo"}}));
    char* buffer = nullptr;
    int size = -1;
    ASSERT_TRUE(archive->ReadEntry("empty", buffer, size));
    // An empty entry still gives a non-null buffer with size 0.
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(size, 0);
    std::free(buffer);
}

TEST_F(ArchiveFileStreamTest, ArchiveWithoutEntriesOpensSilently)
{
    LogCapture capture;
    ArchiveFileStream* archive = Open(ArchiveFixture::Build({}));
    EXPECT_EQ(archive->GetEntries().GetQuantity(), 0);
    EXPECT_EQ(Read(*archive, "a"), "<failed>");
    EXPECT_THAT(capture.Messages(), IsEmpty());
}

TEST_F(ArchiveFileStreamTest, MissingArchiveHasNoEntriesAndNoMessage)
{
    LogCapture capture;
    ArchiveFileStream* archive = mLocator->GetArchive("missing.pak");
    // GetArchive answers an object even for a file that does not exist; it holds no data, has no
    // entries and logs nothing.
    EXPECT_EQ(archive->GetData(), nullptr);
    EXPECT_EQ(archive->GetEntries().GetQuantity(), 0);
    EXPECT_EQ(Read(*archive, "a"), "<failed>");
    EXPECT_THAT(capture.Messages(), IsEmpty());
}

// Every damaged archive is refused whole before anything past the file is read:
// it opens without entries, logs one line, and every read from it fails.
TEST_F(ArchiveFileStreamTest, RefusesDamagedArchives)
{
    using ArchiveFixture::PutInt32;
    using ArchiveFixture::SizeField;
    struct Case
    {
        const char* mDescription;
        std::function<void(std::string&)> mDamage;
        bool mRecomputeChecksum;
        const char* mMessage;
    };
    // Cases with mRecomputeChecksum true rewrite the checksum after the edit so that the damage
    // gets past the checksum test and reaches the directory checks. The others must fail on the
    // magic, the length or the checksum. The count of 3 is one more than the two built entries,
    // and 0x7FFFFFFF is the largest positive count.
    const Case cases[] = {
        {"three bytes", [](std::string& a) { a.resize(3); }, false, "|ArchiveFileStream: File is not an archive"},
        {"wrong magic", [](std::string& a) { a[3] = 'X'; }, false, "|ArchiveFileStream: File is not an archive"},
        {"shorter than the header", [](std::string& a) { a.resize(16); }, false,
            "|ArchiveFileStream: File is shorter than an archive header"},
        {"changed data byte", [](std::string& a) { a.back() ^= 1; }, false, "|ArchiveFileStream: Crc does not match"},
        {"changed directory byte", [](std::string& a) { a[SizeField(0)] ^= 1; }, false,
            "|ArchiveFileStream: Crc does not match"},
        {"changed flag byte", [](std::string& a) { a[12] ^= 1; }, false, "|ArchiveFileStream: Crc does not match"},
        {"stored checksum changed", [](std::string& a) { a[8] ^= 1; }, false,
            "|ArchiveFileStream: Crc does not match"},
        {"truncated data", [](std::string& a) { a.pop_back(); }, false, "|ArchiveFileStream: Crc does not match"},
        {"count one too many", [](std::string& a) { PutInt32(a, ArchiveFixture::CountOffset, 3); }, true,
            "|ArchiveFileStream: Directory does not fit the file"},
        {"largest count", [](std::string& a) { PutInt32(a, ArchiveFixture::CountOffset, 0x7FFFFFFF); }, true,
            "|ArchiveFileStream: Directory does not fit the file"},
        {"name without NUL",
            [](std::string& a) { std::fill_n(&a[ArchiveFixture::DirectoryOffset], ArchiveFixture::NameFieldSize, 'n'); },
            true, "|ArchiveFileStream: Entry name is not terminated"},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDescription);
        std::string bytes = ArchiveFixture::Build({{"a", "alpha"}, {"b", "bravo"}});
        c.mDamage(bytes);
        if (c.mRecomputeChecksum)
        {
            ArchiveFixture::UpdateChecksum(bytes);
        }
        // Clearing before each open confines the expected single line to this case's output.
        capture.Clear();
        // A fresh locator per case stops an archive opened in an earlier case from being reused.
        ArchiveFileStream* archive = OpenAnew(bytes);
        EXPECT_EQ(archive->GetEntries().GetQuantity(), 0);
        EXPECT_EQ(Read(*archive, "a"), "<failed>");
        EXPECT_EQ(Read(*archive, "b"), "<failed>");
        EXPECT_THAT(capture.Messages(), ElementsAre(c.mMessage));
    }
}

TEST_F(ArchiveFileStreamTest, HeaderValueIsOutsideTheChecksum)
{
    std::string bytes = ArchiveFixture::Build({{"a", "alpha"}});
    // Writing 99 at offset 4 without UpdateChecksum still leaves the entries readable.
    ArchiveFixture::PutInt32(bytes, 4, 99);
    ArchiveFileStream* archive = Open(bytes);
    EXPECT_EQ(archive->GetHeaderValue(), 99);
    EXPECT_EQ(Read(*archive, "a"), "alpha");
}

TEST_F(ArchiveFileStreamTest, SeekAndReadStayInsideTheFile)
{
    const std::string bytes = ArchiveFixture::Build({{"a", "alpha"}});
    ArchiveFileStream* archive = Open(bytes);
    const unsigned int size = static_cast<unsigned int>(bytes.size());

    // A seek to exactly the file size fails, so positions run from 0 to size minus 1; 0xFFFFFFFF
    // probes the top of the unsigned range.
    EXPECT_FALSE(archive->Seek(size));
    EXPECT_FALSE(archive->Seek(0xFFFFFFFFu));
    ASSERT_TRUE(archive->Seek(size - 2));
    EXPECT_EQ(archive->GetPosition(), size - 2);

    char* buffer = nullptr;
    // From size minus 2 only two bytes remain, so asking for 3 fails and leaves the buffer null.
    EXPECT_FALSE(archive->Read(3, buffer));
    // A count that wraps a 32-bit sum must not pass.
    EXPECT_FALSE(archive->Read(0xFFFFFFFFu, buffer));
    EXPECT_EQ(buffer, nullptr);
    ASSERT_TRUE(archive->Read(2, buffer));
    EXPECT_EQ(std::string(buffer, 2), "ha");
    std::free(buffer);
    // Reading does not move the position.
    EXPECT_EQ(archive->GetPosition(), size - 2);
}

// An entry whose bytes do not lie inside the file is refused alone, with a line
// naming it at each read; the archive's other entries read as ever. The damaged
// entry's data comes last in the file.
TEST_F(ArchiveFileStreamTest, EntryOutsideTheFileFailsAlone)
{
    using ArchiveFixture::PutInt32;
    using ArchiveFixture::SizeField;
    struct Case
    {
        const char* mDescription;
        std::function<void(std::string&)> mDamage;
    };
    // SizeField(2) is the size field of the third entry, b, with its offset four bytes later.
    // 0xFFFFFFFF reads as -1. Size 6 runs one byte past "bravo" at the end of the file. A zero
    // size at an offset equal to the file size is also refused. 0x7FFFFFFF plus 0x7FFFFFF0 exceeds
    // the largest signed 32-bit value.
    const Case cases[] = {
        {"negative size", [](std::string& a) { PutInt32(a, SizeField(2), 0xFFFFFFFF); }},
        {"negative offset", [](std::string& a) { PutInt32(a, SizeField(2) + 4, 0x80000000); }},
        {"data past the end", [](std::string& a) { PutInt32(a, SizeField(2), 6); }},
        {"empty entry at the end", [](std::string& a)
            {
                PutInt32(a, SizeField(2), 0);
                PutInt32(a, SizeField(2) + 4, std::uint32_t(a.size()));
            }},
        {"offset and size overflow 32 bits",
            [](std::string& a)
            {
                PutInt32(a, SizeField(2), 0x7FFFFFFF);
                PutInt32(a, SizeField(2) + 4, 0x7FFFFFF0);
            }},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDescription);
        std::string bytes = ArchiveFixture::Build({{"a", "alpha"}, {"c", "charlie"}, {"b", "bravo"}});
        c.mDamage(bytes);
        // The checksum is recomputed every time, so the archive opens and the bad entry is caught
        // only when it is read.
        ArchiveFixture::UpdateChecksum(bytes);
        capture.Clear();
        ArchiveFileStream* archive = OpenAnew(bytes);
        // All three entries stay listed and nothing is logged at open; the one line appears only
        // when b is read.
        EXPECT_EQ(archive->GetEntries().GetQuantity(), 3);
        EXPECT_THAT(capture.Messages(), IsEmpty());
        EXPECT_EQ(Read(*archive, "a"), "alpha");
        EXPECT_EQ(Read(*archive, "b"), "<failed>");
        EXPECT_EQ(Read(*archive, "c"), "charlie");
        EXPECT_THAT(capture.Messages(), ElementsAre("|ArchiveFileStream: Entry 'b' lies outside the file"));
    }
}
