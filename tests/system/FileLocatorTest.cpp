/*
 * Tests FileLocator: resolving names against its search paths in order, with backslashes turned
 * into slashes and exact spellings tried before case-insensitive ones; descrambling files from
 * scrambled paths with a key taken from the requested name; and reading entries of ".pak"
 * archives, which are opened once and cached in the locator. Files are written into a temporary
 * directory, scrambled ones through Scrambled and archives through ArchiveFixture::Build.
 */
#include "system/FileLocator.h"

#include "ArchiveFixture.h"
#include "ScrambledBytes.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using SystemTest::Scrambled;
using TestSupport::LogCapture;
using TestSupport::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::FileLocator;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

// Two search directories, "first" (scrambled) and "second" (plain), in that order.
class FileLocatorTest : public testing::Test
{
protected:
    FileLocatorTest()
        : mLocator(new FileLocator)
    {
        std::filesystem::create_directories(mDirectory / "first");
        std::filesystem::create_directories(mDirectory / "second");
        // The second argument marks a path as scrambled, so every file under "first" must be
        // written already scrambled; the order of these calls is the search order.
        mLocator->AddSearchPath(Entry("first").c_str(), true, true);
        mLocator->AddSearchPath(Entry("second").c_str(), false, true);
    }

    // The trailing slash matters because a found path is the search path with the name appended
    // directly, as the FindFile checks show.
    std::string Entry(const std::string& folder) const { return (mDirectory / folder).string() + "/"; }

    void Write(const std::string& relative, const std::string& bytes)
    {
        TestSupport::WriteFile(mDirectory / relative, bytes);
    }

    // The loaded bytes, or "<failed>".
    std::string Load(const char* name)
    {
        char* data = nullptr;
        int size = -1;
        // On success the buffer belongs to the caller and is released here with std::free.
        if (!mLocator->LoadFile(name, data, size))
        {
            return "<failed>";
        }
        std::string bytes(data, static_cast<std::size_t>(size));
        std::free(data);
        return bytes;
    }

    TempDir mDirectory;
    SmartPointer<FileLocator> mLocator;
};

}

TEST_F(FileLocatorTest, AddSearchPathTurnsBackslashesIntoSlashesOnly)
{
    SmartPointer<FileLocator> locator = new FileLocator;
    // No trailing slash is added and nothing else in the path changes.
    locator->AddSearchPath("C:\\game\\data", true, false);
    ASSERT_EQ(locator->GetSearchPaths().GetQuantity(), 1);
    EXPECT_EQ(locator->GetSearchPaths()[0].mPath, String("C:/game/data"));
    EXPECT_TRUE(locator->GetSearchPaths()[0].mScrambled);
    EXPECT_FALSE(locator->GetSearchPaths()[0].mSecondFlag);
}

TEST_F(FileLocatorTest, FindFileTakesTheFirstEntryThatHoldsTheName)
{
    Write("first/both.txt", "1");
    Write("second/both.txt", "2");
    Write("second/only/second.txt", "2");

    String path;
    bool scrambled = false;
    // both.txt lies under both paths; the earlier "first" wins, and its scrambled flag comes back
    // with the path.
    ASSERT_TRUE(mLocator->FindFile("both.txt", path, scrambled));
    EXPECT_EQ(path, String((Entry("first") + "both.txt").c_str()));
    EXPECT_TRUE(scrambled);

    // The name's '\' come out as '/'; directories are found like files.
    ASSERT_TRUE(mLocator->FindFile("only\\second.txt", path, scrambled));
    EXPECT_EQ(path, String((Entry("second") + "only/second.txt").c_str()));
    EXPECT_FALSE(scrambled);
    ASSERT_TRUE(mLocator->FindFile("only", path, scrambled));
    EXPECT_EQ(path, String((Entry("second") + "only").c_str()));
    EXPECT_TRUE(mLocator->Exists("only"));
}

TEST_F(FileLocatorTest, FindFileMissLeavesTheFlagAndTheCallersPathWithSlashes)
{
    String path("keep\\this");
    bool scrambled = true;
    EXPECT_FALSE(mLocator->FindFile("missing.txt", path, scrambled));
    EXPECT_EQ(path, String("keep/this"));
    EXPECT_TRUE(scrambled);
    EXPECT_FALSE(mLocator->Exists("missing.txt"));

    SmartPointer<FileLocator> empty = new FileLocator;
    // A locator without search paths finds nothing, not even an absolute path to an existing
    // directory.
    EXPECT_FALSE(empty->Exists(mDirectory.Path().string().c_str()));
}

TEST_F(FileLocatorTest, NamesAreFoundExactlyFirstThenIgnoringCase)
{
    Write("second/Textures/Grass.PNG", "mixed");
    Write("second/lower/a.png", "lower");
    Write("second/lower/A.png", "upper");

    String path;
    bool scrambled = false;
    ASSERT_TRUE(mLocator->FindFile("textures/grass.png", path, scrambled));
    EXPECT_EQ(path, String((Entry("second") + "Textures/Grass.PNG").c_str()));
    EXPECT_EQ(Load("TEXTURES\\GRASS.png"), "mixed");
    // On a case-sensitive file system both a.png and A.png exist; the exact spelling is taken
    // before any case-insensitive match.
    EXPECT_EQ(Load("lower/A.png"), "upper");
    EXPECT_EQ(Load("lower/a.png"), "lower");
}

TEST_F(FileLocatorTest, ScrambledEntriesAreDescrambledWithTheKeyOfTheRequestedName)
{
    const std::string plain = "the plain bytes of a texture, long enough for several draws";
    Write("first/tex/a.png", Scrambled("tex/a.png", plain));
    Write("second/tex/b.png", plain);

    EXPECT_EQ(Load("tex/a.png"), plain);
    // The key ignores case and separators, so both spellings read the same bytes.
    EXPECT_EQ(Load("Tex\\A.png"), plain);
    EXPECT_EQ(Load("tex/b.png"), plain);
    EXPECT_EQ(Load("tex/missing.png"), "<failed>");
}

TEST_F(FileLocatorTest, InstalledScrambledFilesReadBackByteForByte)
{
    // Files scrambled under their installed name read back under another spelling
    // of it: every length around a draw boundary, a path with bytes above 0x7F.
    for (int length = 0; length <= 9; ++length)
    {
        std::string plain;
        for (int i = 0; i < length; ++i)
        {
            // Bytes from 0xA0 upward keep every plain byte above 0x7F, and length 0 checks that an
            // empty file reads back empty.
            plain += static_cast<char>(0xA0 + i);
        }
        const std::string installed = "data/m\xC3\xA4p" + std::to_string(length) + ".bin";
        Write("first/" + installed, Scrambled(installed, plain));
        // The requested name differs from the installed one only in the case of its ASCII letters
        // and in its separator.
        const std::string name = "Data\\M\xC3\xA4p" + std::to_string(length) + ".bin";
        EXPECT_EQ(Load(name.c_str()), plain) << length;
    }
}

TEST_F(FileLocatorTest, SplitsArchiveNames)
{
    struct Case
    {
        const char* mName;
        const char* mArchive;
        const char* mEntry;
    };
    // The archive part ends at the first lower-case ".pak", and the one character after it,
    // whatever it is, is skipped before the entry: "data.pakXa.png" splits into "data.pak" and
    // "a.png", and "dir/data.pak/a.pak/b" keeps "a.pak/b" as the entry. An upper-case ".PAK" gives
    // no archive name.
    const Case cases[] = {
        {"data.pak/tex/a.png", "data.pak", "tex/a.png"},
        {"data.pak\\tex/a.png", "data.pak", "tex/a.png"},
        {"data.pakXa.png", "data.pak", "a.png"},
        {"dir/data.pak/a.pak/b", "dir/data.pak", "a.pak/b"},
        {"data.pak/", "data.pak", ""},
        {"data.pak", "data.pak", ""},
        {"data.PAK/a", "", ""},
        {"plain.png", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FileLocator::GetArchiveName(c.mName), String(c.mArchive)) << c.mName;
        EXPECT_EQ(FileLocator::GetEntryName(c.mName), String(c.mEntry)) << c.mName;
    }
}

TEST_F(FileLocatorTest, LoadsArchiveEntriesByName)
{
    const std::string archive = ArchiveFixture::Build({{"tex/a.png", "alpha"}, {"a.png", "plain a"}});
    Write("second/data.pak", archive);
    LogCapture capture;

    EXPECT_EQ(Load("data.pak/tex/a.png"), "alpha");
    EXPECT_EQ(Load("data.pak\\tex/a.png"), "alpha");
    EXPECT_EQ(Load("data.pakXa.png"), "plain a");
    // Entry names inside an archive match case-sensitively, and a missing entry logs nothing.
    EXPECT_EQ(Load("data.pak/tex/A.png"), "<failed>");
    // A name ending in ".pak" is a plain file.
    EXPECT_EQ(Load("data.pak"), archive);
    EXPECT_THAT(capture.Messages(), IsEmpty());

    // An empty entry name after the separator fails and logs one line.
    EXPECT_EQ(Load("data.pak/"), "<failed>");
    EXPECT_THAT(capture.Messages(), ElementsAre("|Archive or file could not be found"));
}

TEST_F(FileLocatorTest, OpensEachArchiveOnce)
{
    Write("second/data.pak", ArchiveFixture::Build({{"a", "alpha"}, {"b", "bravo"}}));
    EXPECT_EQ(Load("data.pak/a"), "alpha");
    // The archive opened by the first load is cached; the same object comes back below.
    Wm3::ArchiveFileStream* archive = mLocator->GetArchive("data.pak");

    // Later entries come from memory, even with the file gone.
    std::filesystem::remove(mDirectory / "second/data.pak");
    EXPECT_EQ(Load("data.pak/b"), "bravo");
    EXPECT_EQ(mLocator->GetArchive("data.pak"), archive);

    // An archive missing at first use is not looked for again.
    EXPECT_EQ(Load("later.pak/a"), "<failed>");
    Write("second/later.pak", ArchiveFixture::Build({{"a", "alpha"}}));
    EXPECT_EQ(Load("later.pak/a"), "<failed>");
}

TEST_F(FileLocatorTest, ScrambledArchivesAreDescrambledWholeButTheirEntriesAreNot)
{
    const std::string entry = Scrambled("a.png", "stored as scrambled bytes");
    // The archive file is scrambled under its own name "data.pak" and lies in the scrambled path;
    // the entry comes back exactly as stored, still scrambled.
    Write("first/data.pak", Scrambled("data.pak", ArchiveFixture::Build({{"a.png", entry}})));
    EXPECT_EQ(Load("data.pak/a.png"), entry);
}

TEST_F(FileLocatorTest, LocatorThatOpenedArchivesIsFreedWithItsLastReference)
{
    Write("second/data.pak", ArchiveFixture::Build({{"a", "alpha"}}));
    const int before = Wm3::Object::GetLiveObjectCount();
    {
        SmartPointer<FileLocator> locator = new FileLocator;
        locator->AddSearchPath(Entry("second").c_str(), false, false);
        EXPECT_NE(locator->GetArchive("data.pak"), nullptr);
        EXPECT_NE(locator->GetArchive("missing.pak"), nullptr);
        // Three new objects: the locator and one archive object for each name, the missing archive
        // included, as its non-null result shows.
        EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), before + 3);
    }
    // Dropping the last reference frees the locator and the archives it cached.
    EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), before);
}
