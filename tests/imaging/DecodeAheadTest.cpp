#include "imaging/DecodeAhead.h"

#include "ImagingTestFiles.h"
#include "SearchPathFixture.h"
#include "foundation/services/WorkerPool.h"
#include "system/ScrambleFileData.h"

#include <gtest/gtest.h>

using ImagingTest::SearchPathFixture;
using Wm3::DecodeAhead;
using Wm3::PixelImage;
using Wm3::WorkerPool;

namespace
{

class DecodeAheadTest : public SearchPathFixture
{
protected:
    DecodeAheadTest() { WorkerPool::Get().SetThreadCount(2); }
    ~DecodeAheadTest() override
    {
        DecodeAhead::Stop();
        WorkerPool::Get().SetThreadCount(1);
    }

    // Pixels of an image being compressed large enough to decode ahead for.
    static constexpr std::size_t PixelsInFlight = 256 * 256;

    // Decodes ahead for the DDS name while an image of the pixels and bytes given
    // is in flight, and takes what was made of the name; empty when nothing was.
    PixelImage DecodeAndTake(const char* ddsName, const char* name, std::size_t bytesInFlight = 0,
        std::size_t pixelsInFlight = PixelsInFlight)
    {
        DecodeAhead::Start(mLocator, ddsName, bytesInFlight, pixelsInFlight);
        DecodeAhead::Wait();
        PixelImage image;
        int size = 0;
        return DecodeAhead::Take(mLocator, name, image, size) ? image : PixelImage();
    }
};

}

// The images decoded ahead are those the conversion would decode itself, the
// companion's too, found and descrambled through the search path.
TEST_F(DecodeAheadTest, DecodesTheSourcesOfAnOutdatedDds)
{
    Put("plain/a.png", "pngsuite/basn6a08.png");
    EXPECT_TRUE(DecodeAndTake("a.dds", "a.png").mPixels == ImagingTest::DecodeImageFile("pngsuite/basn6a08.png").mPixels);

    auto putScrambled = [this](const std::string& name, const char* image)
    {
        std::vector<std::uint8_t> bytes = ImagingTest::ReadImageFile(image);
        Wm3::ScrambleFileData(name.c_str(), reinterpret_cast<char*>(bytes.data()), int(bytes.size()));
        Write("scrambled/" + name, bytes);
        return bytes.size();
    };
    const std::size_t jpegSize = putScrambled("tex/b.jpg", "go/video-001.jpeg");
    putScrambled("tex/b_alpha.jpg", "go/video-005.gray.jpeg");
    DecodeAhead::Start(mLocator, "tex/b.dds", 0, PixelsInFlight);
    DecodeAhead::Wait();
    PixelImage colour;
    PixelImage alpha;
    int size = 0;
    ASSERT_TRUE(DecodeAhead::Take(mLocator, "tex/b.jpg", colour, size));
    EXPECT_EQ(size, int(jpegSize));
    EXPECT_TRUE(colour.mPixels == ImagingTest::DecodeImageFile("go/video-001.jpeg").mPixels);
    EXPECT_FALSE(DecodeAhead::Take(mLocator, "tex/b.jpg", colour, size)) << "an image is taken once";
    ASSERT_TRUE(DecodeAhead::Take(mLocator, "tex/b_alpha.jpg", alpha, size));
    EXPECT_TRUE(alpha.mPixels == ImagingTest::DecodeImageFile("go/video-005.gray.jpeg").mPixels);

    // One file that does not decode leaves the conversion to read them all.
    Put("scrambled/tex/b_alpha.jpg", "go/video-005.gray.jpeg");
    EXPECT_EQ(DecodeAndTake("tex/b.dds", "tex/b.jpg").mWidth, 0);
    EXPECT_TRUE(mLog.Messages().empty()) << "decoding ahead says nothing";
}

// Nothing is decoded ahead that the conversion would not decode, nor kept when
// the file changed since, nor when memory or the thread count forbid it.
TEST_F(DecodeAheadTest, DecodesNothingTheConversionWouldNotTake)
{
    Put("plain/a.png", "pngsuite/basn6a08.png");
    Write("plain/a.dds", "up to date");
    EXPECT_EQ(DecodeAndTake("a.dds", "a.png").mWidth, 0) << "an up-to-date DDS";
    std::filesystem::remove(Path("plain/a.dds"));

    EXPECT_EQ(DecodeAndTake("a.dds", "a.png", 8 * PixelsInFlight).mWidth, 0)
        << "more than 8 bytes a pixel of the larger image in flight";
    EXPECT_EQ(DecodeAndTake("a.dds", "a.png", 8 * PixelsInFlight - 4 * 32 * 32 - 1024).mWidth, 32);
    EXPECT_EQ(DecodeAndTake("a.dds", "a.png", 0, PixelsInFlight - 1).mWidth, 0)
        << "an image this small is compressed before the decode would get going";

    DecodeAhead::Start(mLocator, "a.dds", 0, PixelsInFlight);
    DecodeAhead::Wait();
    Put("plain/a.png", "pngsuite/basn2c08.png");
    SetTime("plain/a.png", std::chrono::seconds(5));
    PixelImage image;
    int size = 0;
    EXPECT_FALSE(DecodeAhead::Take(mLocator, "a.png", image, size)) << "the file changed after it was decoded";

    WorkerPool::Get().SetThreadCount(1);
    EXPECT_EQ(DecodeAndTake("a.dds", "a.png").mWidth, 0) << "one thread decodes nothing ahead";
}
