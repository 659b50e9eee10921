#include "imaging/ConvertToDds.h"

#include "DdsTestFiles.h"
#include "ImagingTestFiles.h"
#include "SearchPathFixture.h"
#include "foundation/object/SmartPointer.h"
#include "imaging/DdsWriter.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Mipmaps.h"
#include "imaging/SlicedImageDefinition.h"
#include "system/ScrambleFileData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using ImagingTest::SearchPathFixture;
using ImagingTest::Word;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Wm3::FileImageDefinition;
using Wm3::SmartPointer;

namespace
{

using Bytes = std::vector<std::uint8_t>;

std::string FourCc(const Bytes& dds)
{
    return dds.size() >= 88 ? std::string(dds.begin() + 84, dds.begin() + 88) : std::string();
}

// The DDS file the engine's road makes of an image.
Bytes ExpectedDds(const Wm3::PixelImage& image)
{
    Wm3::ImageBuffer file;
    std::string error;
    const Wm3::DxtFormat format = Wm3::DdsWriter::ChooseFormat(image);
    EXPECT_TRUE(Wm3::DdsWriter::Write(Wm3::Mipmaps::BuildChain(image), format, file, error)) << error;
    return Bytes(file.begin(), file.end());
}

class ConvertToDdsTest : public SearchPathFixture
{
protected:
    // Converts the DDS name (relative to the search path) with a new definition.
    bool Convert(const char* name, SmartPointer<FileImageDefinition>* kept = nullptr)
    {
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition(name, "");
        bool converted = Wm3::ConvertToDds(definition);
        if (kept)
        {
            *kept = definition;
        }
        return converted;
    }

    // What the search path reads for the name.
    Bytes LoadThroughLocator(const char* name)
    {
        char* data = nullptr;
        int size = 0;
        if (!mLocator->LoadFile(name, data, size))
        {
            ADD_FAILURE() << "cannot load " << name;
            return {};
        }
        Bytes bytes(data, data + size);
        std::free(data);
        return bytes;
    }
};

// The same source under the scrambled and the plain entry: the scrambled DDS is
// keyed by the DDS's relative name and reads back through the search path as the
// very bytes the plain one holds.
TEST_F(ConvertToDdsTest, ScrambledEntriesGiveScrambledOutputThatReadsBack)
{
    const Bytes expected = ExpectedDds(ImagingTest::DecodeImageFile("go/video-001.jpeg"));
    for (const char* folder : {"scrambled", "plain"})
    {
        SCOPED_TRACE(folder);
        const bool scrambled = std::strcmp(folder, "scrambled") == 0;
        std::filesystem::remove_all(Path("scrambled"));
        std::filesystem::remove_all(Path("plain"));
        Bytes source = ImagingTest::ReadImageFile("go/video-001.jpeg");
        if (scrambled)
        {
            Wm3::ScrambleFileData("textures/a.jpg", reinterpret_cast<char*>(source.data()), int(source.size()));
        }
        Write(std::string(folder) + "/textures/a.jpg", source);

        SmartPointer<FileImageDefinition> definition;
        ASSERT_TRUE(Convert("textures/a.dds", &definition));
        EXPECT_STREQ(definition->GetFileName().GetText(), "textures/a.dds");

        Bytes stored = Read(std::string(folder) + "/textures/a.dds");
        ASSERT_EQ(stored.size(), expected.size());
        EXPECT_EQ(stored == expected, !scrambled);
        Wm3::ScrambleFileData("textures/a.dds", reinterpret_cast<char*>(stored.data()), int(stored.size()));
        EXPECT_EQ(stored == expected, scrambled);
        EXPECT_EQ(LoadThroughLocator("textures/a.dds"), expected);
        EXPECT_THAT(mLog.Messages(), IsEmpty());
    }
}

// DXT5 for every source with alpha, DXT1 for opaque ones, always the full chain
// and never a three-colour DXT1 block for an opaque source.
TEST_F(ConvertToDdsTest, CompressionFollowsTheAlphaOfTheSource)
{
    struct Case
    {
        const char* mSource;
        const char* mSourceName;
        const char* mCompanion;
        const char* mFourCc;
        std::uint32_t mWidth;
        std::uint32_t mHeight;
    };
    const Case cases[] = {
        {"go/video-001.jpeg", "a.jpg", nullptr, "DXT1", 150, 103},
        {"go/video-001.jpeg", "a.jpg", "go/video-001.q50.420.jpeg", "DXT5", 150, 103},
        {"go/video-005.gray.jpeg", "a.jpg", nullptr, "DXT1", 150, 103},
        {"pngsuite/basn6a08.png", "a.png", nullptr, "DXT5", 32, 32},
        {"pngsuite/basn4a08.png", "a.png", nullptr, "DXT5", 32, 32},
        {"pngsuite/basn3p08-trns.png", "a.png", nullptr, "DXT5", 32, 32},
        {"pngsuite/basn3p08.png", "a.png", nullptr, "DXT1", 32, 32},
        {"pngsuite/basn0g08.png", "a.png", nullptr, "DXT1", 32, 32},
        {"pngsuite/basn2c16.png", "a.png", nullptr, "DXT1", 32, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mSource) + (c.mCompanion ? " with a companion" : ""));
        std::filesystem::remove_all(Path("plain"));
        Put(std::string("plain/") + c.mSourceName, c.mSource);
        if (c.mCompanion)
        {
            Put("plain/a_alpha.jpg", c.mCompanion);
        }
        SmartPointer<FileImageDefinition> definition;
        ASSERT_TRUE(Convert("a.dds", &definition));
        EXPECT_STREQ(definition->GetFileName().GetText(), "a.dds");
        EXPECT_STREQ(definition->GetAlphaFileName().GetText(), "");

        const Bytes dds = Read("plain/a.dds");
        ASSERT_GE(dds.size(), Wm3::DdsWriter::HeaderSize);
        EXPECT_EQ(Word(dds, 0), 0x20534444u);
        EXPECT_EQ(FourCc(dds), c.mFourCc);
        EXPECT_EQ(Word(dds, 16), c.mWidth);
        EXPECT_EQ(Word(dds, 12), c.mHeight);
        const int levels = Wm3::Mipmaps::CountLevels(int(c.mWidth), int(c.mHeight));
        EXPECT_EQ(Word(dds, 28), std::uint32_t(levels));
        const Wm3::DxtFormat format = FourCc(dds) == "DXT1" ? Wm3::DxtFormat::Dxt1 : Wm3::DxtFormat::Dxt5;
        std::size_t size = Wm3::DdsWriter::HeaderSize;
        for (int i = 0; i < levels; ++i)
        {
            size += Wm3::DdsWriter::GetLevelSize(std::max(int(c.mWidth) >> i, 1), std::max(int(c.mHeight) >> i, 1),
                format);
        }
        EXPECT_EQ(dds.size(), size);
        if (format == Wm3::DxtFormat::Dxt1)
        {
            for (const std::uint8_t* block : ImagingTest::ColourBlocks(dds, format))
            {
                ASSERT_GT(block[0] | (block[1] << 8), block[2] | (block[3] << 8)) << "a three-colour block";
            }
        }
    }
}

// A DDS not older than its newest source and, for a JPEG, its companion is left
// alone; the JPEG and PNG of one name compete by time, the PNG winning a tie.
TEST_F(ConvertToDdsTest, UpToDateRule)
{
    struct Case
    {
        const char* mWhat;
        int mJpeg;
        int mCompanion;
        int mPng;
        int mDds;
        bool mConverted;
        const char* mFourCc;
    };
    // Times in milliseconds; -1: no such file. A source replaced within the second
    // of its conversion is newer all the same.
    const Case cases[] = {
        {"DDS newer than the JPEG", 0, -1, -1, 10000, false, nullptr},
        {"DDS as old as the JPEG", 10000, -1, -1, 10000, false, nullptr},
        {"DDS older than the JPEG", 20000, -1, -1, 10000, true, "DXT1"},
        {"DDS older than the JPEG within its second", 10001, -1, -1, 10000, true, "DXT1"},
        {"DDS newer than the JPEG and its companion", 0, 5000, -1, 10000, false, nullptr},
        {"companion newer than the DDS", 0, 20000, -1, 10000, true, "DXT5"},
        {"companion newer than the DDS within its second", 0, 10900, -1, 10000, true, "DXT5"},
        {"DDS older than the PNG", -1, -1, 20000, 10000, true, "DXT5"},
        {"DDS older than the PNG within its second", -1, -1, 10500, 10000, true, "DXT5"},
        {"DDS as old as the PNG", -1, -1, 10000, 10000, false, nullptr},
        {"PNG's companion is no companion", -1, 20000, 0, 10000, false, nullptr},
        {"newer JPEG wins over an older PNG", 20000, -1, 0, -1, true, "DXT1"},
        {"newer PNG wins over an older JPEG", 0, -1, 20000, -1, true, "DXT5"},
        {"JPEG newer within the second wins", 20001, -1, 20000, -1, true, "DXT1"},
        {"PNG wins a tie", 20000, -1, 20000, -1, true, "DXT5"},
        {"PNG as old as the DDS, older JPEG", 0, -1, 10000, 10000, false, nullptr},
        {"no source", -1, -1, -1, 10000, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        std::filesystem::remove_all(Path("plain"));
        const std::string oldDds = "not replaced";
        if (c.mJpeg >= 0)
        {
            Put("plain/t.jpg", "go/video-001.jpeg");
            SetTime("plain/t.jpg", std::chrono::milliseconds(c.mJpeg));
        }
        if (c.mCompanion >= 0)
        {
            Put("plain/t_alpha.jpg", "go/video-001.q50.420.jpeg");
            SetTime("plain/t_alpha.jpg", std::chrono::milliseconds(c.mCompanion));
        }
        if (c.mPng >= 0)
        {
            Put("plain/t.png", "pngsuite/basn6a08.png");
            SetTime("plain/t.png", std::chrono::milliseconds(c.mPng));
        }
        if (c.mDds >= 0)
        {
            Write("plain/t.dds", oldDds);
            SetTime("plain/t.dds", std::chrono::milliseconds(c.mDds));
        }
        const auto ddsTime = c.mDds >= 0 ? GetTime("plain/t.dds") : std::filesystem::file_time_type();

        EXPECT_EQ(Convert("t.dds"), c.mConverted);
        if (c.mConverted)
        {
            EXPECT_EQ(FourCc(Read("plain/t.dds")), c.mFourCc);
        }
        else if (c.mDds >= 0)
        {
            EXPECT_EQ(Read("plain/t.dds"), Bytes(oldDds.begin(), oldDds.end()));
            EXPECT_EQ(GetTime("plain/t.dds"), ddsTime);
        }
        EXPECT_THAT(mLog.Messages(), IsEmpty());
    }
}

// The DDS takes the source's name with ".dds", written in lower case.
TEST_F(ConvertToDdsTest, UpperCaseTargetIsWrittenWithLowerCaseExtension)
{
    Put("plain/TEX/A.png", "pngsuite/basn2c08.png");
    SmartPointer<FileImageDefinition> definition;
    ASSERT_TRUE(Convert("TEX\\A.DDS", &definition));
    EXPECT_STREQ(definition->GetFileName().GetText(), "TEX/A.dds");
    EXPECT_THAT(List("plain/TEX"), ElementsAre("A.dds", "A.png"));
    EXPECT_EQ(FourCc(Read("plain/TEX/A.dds")), "DXT1");
}

// A temporary file of an earlier run is removed and never becomes the DDS, also
// under an entry that a name relative to the search path cannot reach; the DDS of
// a source named like a temporary file is not taken for one. The temporary file of
// a killed conversion goes with the next conversion of its target, while one that
// may still be written (it is new) stays.
TEST_F(ConvertToDdsTest, StaleTemporaryFileIsRemovedAndNeverPublished)
{
    Put("plain/a.jpg", "go/video-001.jpeg");
    Write("plain/a_tmp.dds", "stale bytes of an earlier run");
    Write("plain/a.dds.0123456789abcdef.tmp", "half a DDS of a killed run");
    SetTime("plain/a.dds.0123456789abcdef.tmp", std::chrono::seconds(0));
    Write("plain/b.dds.0123456789abcdef.tmp", "a DDS being written");
    Put("plain/b.jpg", "go/video-001.jpeg");
    Put("plain/b_tmp.png", "pngsuite/basn2c08.png");
    ASSERT_TRUE(Convert("b_tmp.dds"));
    const Bytes ownDds = Read("plain/b_tmp.dds");

    ASSERT_TRUE(Convert("a.dds"));
    ASSERT_TRUE(Convert("b.dds"));

    const Bytes expected = ExpectedDds(ImagingTest::DecodeImageFile("go/video-001.jpeg"));
    EXPECT_EQ(Read("plain/a.dds"), expected);
    EXPECT_EQ(Read("plain/b.dds"), expected);
    EXPECT_EQ(Read("plain/b_tmp.dds"), ownDds);
    EXPECT_THAT(List("plain"),
        ElementsAre("a.dds", "a.jpg", "b.dds", "b.dds.0123456789abcdef.tmp", "b.jpg", "b_tmp.dds", "b_tmp.png"));
}

// On a case-sensitive file system "Stone.JPG" and "stone.jpg" are two sources: each
// is converted into the DDS named from it, whichever is converted first and
// whatever the other's DDS says; a PNG spelled otherwise does not compete.
TEST_F(ConvertToDdsTest, EachSpellingOfASourceGetsItsOwnDds)
{
    const Bytes colour = ExpectedDds(ImagingTest::DecodeImageFile("go/video-001.jpeg"));
    const Bytes grey = ExpectedDds(ImagingTest::DecodeImageFile("go/video-005.gray.jpeg"));
    for (const bool upperFirst : {true, false})
    {
        SCOPED_TRACE(upperFirst ? "Stone.dds first" : "stone.dds first");
        std::filesystem::remove_all(Path("plain"));
        Put("plain/Stone.JPG", "go/video-001.jpeg");
        Put("plain/stone.jpg", "go/video-005.gray.jpeg");
        Put("plain/stone.png", "pngsuite/basn6a08.png");
        SetTime("plain/Stone.JPG", std::chrono::seconds(0));
        SetTime("plain/stone.jpg", std::chrono::seconds(0));
        SetTime("plain/stone.png", std::chrono::seconds(10));
        EXPECT_TRUE(Convert(upperFirst ? "Stone.dds" : "stone.dds"));
        EXPECT_TRUE(Convert(upperFirst ? "stone.dds" : "Stone.dds"));
        EXPECT_FALSE(Convert("Stone.dds"));
        EXPECT_EQ(Read("plain/Stone.dds"), colour);
        EXPECT_EQ(FourCc(Read("plain/stone.dds")), "DXT5") << "the newer of stone.jpg and stone.png";
        EXPECT_THAT(List("plain"), ElementsAre("Stone.JPG", "Stone.dds", "stone.dds", "stone.jpg", "stone.png"));
    }
    std::filesystem::remove(Path("plain/stone.png"));
    SetTime("plain/stone.dds", std::chrono::seconds(-10));
    EXPECT_TRUE(Convert("stone.dds"));
    EXPECT_EQ(Read("plain/stone.dds"), grey);
    EXPECT_THAT(mLog.Messages(), IsEmpty());
}

// A source that cannot be read or decoded fails with one line naming the file and
// leaves the outdated DDS as it was, with nothing else written beside it; hostile
// bytes of another format are never handed to the image library's guessing.
TEST_F(ConvertToDdsTest, BadSourceLeavesTheOldDdsWithOneLine)
{
    const Bytes jpeg = ImagingTest::ReadImageFile("go/video-001.jpeg");
    const Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    Bytes longChunk = ImagingTest::ReadImageFile("pngsuite/basn2c08.png");
    longChunk[33] = 0x7F;
    // A TGA header: the image library would take it for a 33023 x 65307 image.
    const Bytes targa = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x80, 0x1B, 0xFF, 24, 0};
    struct Case
    {
        const char* mWhat;
        const char* mName;
        Bytes mBytes;
        const char* mNamed;
    };
    const Case cases[] = {
        {"truncated JPEG", "a.jpg", truncatedJpeg, "a.jpg"},
        {"truncated PNG", "a.png", ImagingTest::ReadImageFile("go/invalid-trunc.png"), "a.png"},
        {"corrupt PNG data", "a.png", ImagingTest::ReadImageFile("go/invalid-zlib.png"), "a.png"},
        {"chunk running past the end", "a.png", longChunk, "a.png"},
        {"TGA named .jpg", "a.jpg", targa, "a.jpg"},
        {"empty file", "a.jpg", {}, "a.jpg"},
        {"corrupt companion", "a_alpha.jpg", truncatedJpeg, "a_alpha.jpg"},
        {"unreadable source", "a.jpg", {}, "a.jpg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        std::filesystem::remove_all(Path("plain"));
        if (std::strcmp(c.mName, "a_alpha.jpg") == 0)
        {
            Put("plain/a.jpg", "go/video-001.jpeg");
        }
        if (std::strcmp(c.mWhat, "unreadable source") == 0)
        {
            std::filesystem::create_directories(Path("plain/a.jpg"));
        }
        else
        {
            Write(std::string("plain/") + c.mName, c.mBytes);
        }
        Write("plain/a.dds", "the good old DDS");
        SetTime("plain/a.dds", std::chrono::seconds(-100));
        const std::vector<std::string> before = List("plain");
        mLog.Clear();

        EXPECT_FALSE(Convert("a.dds"));
        EXPECT_EQ(Read("plain/a.dds"), Bytes({'t', 'h', 'e', ' ', 'g', 'o', 'o', 'd', ' ', 'o', 'l', 'd', ' ', 'D',
                                           'D', 'S'}));
        EXPECT_EQ(List("plain"), before);
        const std::vector<std::string> messages = mLog.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], HasSubstr(std::string("imageloader|can not ")));
        EXPECT_THAT(messages[0], HasSubstr(c.mNamed));
    }

    // Nothing a bad file left behind fails the next good one.
    std::filesystem::remove_all(Path("plain"));
    Put("plain/a.jpg", "go/video-001.jpeg");
    mLog.Clear();
    EXPECT_TRUE(Convert("a.dds"));
    EXPECT_THAT(mLog.Messages(), IsEmpty());
}

// A DDS that cannot be replaced fails the conversion with one line, and nothing is
// left behind.
TEST_F(ConvertToDdsTest, FailedSaveFailsTheConversion)
{
    Put("plain/a.jpg", "go/video-001.jpeg");
    std::filesystem::create_directories(Path("plain/a.dds/inside"));
    SetTime("plain/a.dds", std::chrono::seconds(-100));

    EXPECT_FALSE(Convert("a.dds"));
    EXPECT_THAT(mLog.Messages(), ElementsAre("imageloader|ImageLoader: Could not save '" + Path("plain").string()
        + "/a.dds'."));
    EXPECT_THAT(List("plain"), ElementsAre("a.dds", "a.jpg"));
}

TEST_F(ConvertToDdsTest, OnlyFileDefinitionsOfDdsNamesAreConverted)
{
    Put("plain/a.png", "pngsuite/basn2c08.png");
    SmartPointer<Wm3::SlicedImageDefinition> slice = new Wm3::SlicedImageDefinition;
    EXPECT_FALSE(Wm3::ConvertToDds(slice));
    EXPECT_FALSE(Wm3::ConvertToDds(nullptr));
    EXPECT_FALSE(Convert("a.png"));
    EXPECT_FALSE(Convert("a.ddsx"));
    EXPECT_TRUE(Convert("a.Dds"));
    EXPECT_THAT(List("plain"), ElementsAre("a.dds", "a.png"));
}

}

// A conversion read ahead reserves, from the sources' headers, what its job
// will hold at its most; prepared, it holds that, and it writes nothing until
// the job is written.
TEST_F(ConvertToDdsTest, AConversionReadAheadHoldsItsMemoryUntilItsJobIsWritten)
{
    struct Case
    {
        const char* mSource;
        const char* mSourceName;
        const char* mCompanion;
        std::size_t mHeld;
    };
    const Case cases[] = {
        // 32 x 32 RGBA: the chain, 4,096 bytes and a third; the file is written
        // as it is compressed.
        {"pngsuite/basn6a08.png", "a.png", nullptr, 5460},
        // 150 x 103 RGB with an RGB companion: while merging, both images and
        // the merged RGBA one, which is more than the chain and file after.
        {"go/video-001.jpeg", "a.jpg", "go/video-001.q50.420.jpeg", 46350 + 46350 + 61800},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mSource);
        std::filesystem::remove_all(Path("plain"));
        Put(std::string("plain/") + c.mSourceName, c.mSource);
        if (c.mCompanion)
        {
            Put("plain/a_alpha.jpg", c.mCompanion);
        }
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition("a.dds", "");
        {
            FileImageDefinition* fileDefinition = nullptr;
            Wm3::DdsConversion outcome;
            SmartPointer<Wm3::ImageLoader> loader = Wm3::ChooseDdsConversion(definition, fileDefinition, outcome);
            ASSERT_TRUE(loader);
            Wm3::ImageMemoryBudget::Reservation memory;
            loader->ReadAhead(definition, memory);
            EXPECT_EQ(memory.GetBytes(), c.mHeld);
            Wm3::ImageLoader::DdsJob job;
            ASSERT_TRUE(loader->PrepareDds(definition, job, &memory));
            EXPECT_EQ(memory.GetBytes(), c.mHeld);
            EXPECT_EQ(Wm3::ImageMemoryBudget::GetHeld(), c.mHeld);
            EXPECT_FALSE(std::filesystem::exists(Path("plain/a.dds")));
            ASSERT_TRUE(Wm3::ImageLoader::WriteDds(job));
        }
        EXPECT_EQ(Wm3::ImageMemoryBudget::GetHeld(), 0u);
        Wm3::PixelImage expected = ImagingTest::DecodeImageFile(c.mSource);
        if (c.mCompanion)
        {
            ASSERT_TRUE(expected.MergeAlpha(ImagingTest::DecodeImageFile(c.mCompanion)));
        }
        EXPECT_EQ(Read("plain/a.dds"), ExpectedDds(expected));
        EXPECT_THAT(mLog.Messages(), IsEmpty());
    }
}
