#include "imaging/DecodeAhead.h"

#include "ImagingTestFiles.h"
#include "SearchPathFixture.h"
#include "foundation/services/WorkerPool.h"
#include "system/ScrambleFileData.h"

#include <gtest/gtest.h>

using ImagingTest::SearchPathFixture;
using Wm3::DecodeAhead;
using Wm3::PixelImage;
using Wm3::String;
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

    void PutScrambled(const std::string& name, const char* image)
    {
        std::vector<std::uint8_t> bytes = ImagingTest::ReadImageFile(image);
        Wm3::ScrambleFileData(name.c_str(), reinterpret_cast<char*>(bytes.data()), int(bytes.size()));
        Write("scrambled/" + name, bytes);
    }

    // What was decoded ahead of the name for the DDS name; empty when nothing was.
    PixelImage Take(const char* ddsName, const char* name)
    {
        PixelImage image;
        int size = 0;
        return DecodeAhead::Take(mLocator, ddsName, name, image, size) ? image : PixelImage();
    }
};

bool SamePixels(const PixelImage& image, const char* file)
{
    return image.mPixels == ImagingTest::DecodeImageFile(file).mPixels;
}

}

// The walk's sources are decoded in its order, companions too, found and
// descrambled through the search path, each once, without a word.
TEST_F(DecodeAheadTest, DecodesTheSourcesOfOutdatedDdsFilesInOrder)
{
    Put("plain/a.png", "go/benchNRGBA-gradient.png");
    PutScrambled("tex/b.jpg", "go/video-001.jpeg");
    PutScrambled("tex/b_alpha.jpg", "go/video-005.gray.jpeg");
    Put("plain/c.png", "go/benchRGB.png");
    DecodeAhead::Start(mLocator, {"a.dds", "tex/b.dds", "c.dds"});

    EXPECT_TRUE(SamePixels(Take("a.dds", "a.png"), "go/benchNRGBA-gradient.png"));
    EXPECT_TRUE(SamePixels(Take("tex/b.dds", "tex/b.jpg"), "go/video-001.jpeg"));
    EXPECT_TRUE(SamePixels(Take("tex/b.dds", "tex/b_alpha.jpg"), "go/video-005.gray.jpeg"));
    EXPECT_EQ(Take("tex/b.dds", "tex/b.jpg").mWidth, 0) << "an image is taken once";
    PixelImage image;
    int size = 0;
    ASSERT_TRUE(DecodeAhead::Take(mLocator, "c.dds", "c.png", image, size));
    EXPECT_EQ(size, int(ImagingTest::ReadImageFile("go/benchRGB.png").size()));
    EXPECT_TRUE(SamePixels(image, "go/benchRGB.png"));
    EXPECT_TRUE(mLog.Messages().empty()) << "decoding ahead says nothing";
}

// Nothing is handed over that the conversion would not decode itself: not for an
// up-to-date DDS, nor for a DDS name the walk has gone past, nor a file that
// changed since it was read, nor a file that does not decode, nor an image
// smaller than the hand-over is worth, nor anything on one thread.
TEST_F(DecodeAheadTest, HandsOverNothingTheConversionWouldNotDecode)
{
    Put("plain/a.png", "pngsuite/basn6a08.png");
    Write("plain/a.dds", "up to date");
    Put("plain/b.jpg", "go/video-001.jpeg");
    Put("plain/b_alpha.jpg", "go/video-005.gray.jpeg");
    Put("plain/c.png", "go/benchRGB.png");
    Put("scrambled/d.png", "go/benchRGB.png");
    Put("plain/e.png", "pngsuite/basn2c08.png");
    DecodeAhead::Start(mLocator, {"a.dds", "b.dds", "c.dds", "d.dds", "e.dds"});

    EXPECT_EQ(Take("a.dds", "a.png").mWidth, 0) << "an up-to-date DDS";
    EXPECT_EQ(Take("b.dds", "b.jpg").mWidth, 150);
    Put("plain/b_alpha.jpg", "go/video-001.q50.420.jpeg");
    SetTime("plain/b_alpha.jpg", std::chrono::seconds(5));
    EXPECT_EQ(Take("b.dds", "b_alpha.jpg").mWidth, 0) << "the file changed after it was decoded";
    EXPECT_EQ(Take("d.dds", "d.png").mWidth, 0) << "a plain image under the scrambled entry";
    EXPECT_EQ(Take("c.dds", "c.png").mWidth, 0) << "the walk went past it";
    EXPECT_EQ(Take("e.dds", "e.png").mWidth, 0) << "32 x 32 pixels decode faster than they are handed over";
    EXPECT_EQ(Take("f.dds", "f.png").mWidth, 0) << "no DDS name of the walk";

    WorkerPool::Get().SetThreadCount(1);
    DecodeAhead::Start(mLocator, {"c.dds"});
    EXPECT_EQ(Take("c.dds", "c.png").mWidth, 0) << "one thread decodes nothing ahead";
}

// A decode that does not fit in the room left waits until the conversion has
// written its image, but never when the conversion waits for that very file; and
// the conversion never waits for the thread to come to a file: it decodes that
// one itself.
TEST_F(DecodeAheadTest, ConversionIsNeverLeftWaiting)
{
    Put("plain/a.png", "go/benchRGB.png");
    Put("plain/b.png", "go/benchGray.png");
    Put("plain/c.png", "go/benchNRGBA-gradient.png");
    DecodeAhead::Start(mLocator, {"a.dds", "b.dds", "c.dds"});
    // An image whose chain and DDS file fill all the room.
    DecodeAhead::SetInFlight(8 * 256 * 256, 256 * 256);
    EXPECT_EQ(Take("a.dds", "a.png").mWidth, 256);
    // Holding that and a, the thread finds no room for b and stays on it.
    EXPECT_EQ(Take("c.dds", "c.png").mWidth, 0) << "the thread is still on b";
    DecodeAhead::SetInFlight(0, 0);

    DecodeAhead::Start(mLocator, {"a.dds", "b.dds", "c.dds"});
    EXPECT_EQ(Take("a.dds", "a.png").mWidth, 256);
    EXPECT_EQ(Take("b.dds", "b.png").mWidth, 256);
    EXPECT_EQ(Take("c.dds", "c.png").mWidth, 256);
}
