/*
 * Tests LoadPicture, which finds a picture file through a file locator and returns its pixels in a
 * requested kind, or null. Each test copies PNG test images into the fixture's plain search
 * directory with Put and then loads them by bare file name, so the locator has to find them on its
 * search path. The captured log shows which failures are reported: unsupported kinds and null
 * arguments fail silently, while files that cannot be opened or decoded are named. The indexing
 * below uses 3 bytes per pixel for kind 3, 1 for kind 1 and 4 for kind 4.
 */
#include "imaging/Picture.h"

#include "ImagingTestFiles.h"
#include "SearchPathFixture.h"
#include "support/FreshProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::LoadPicture;
using Wm3::Picture;

namespace
{

using PictureTest = ImagingTest::SearchPathFixture;

}

TEST_F(PictureTest, OnlyTheThreeKindsAreRead)
{
    Put("plain/rgb.png", "pngsuite/basn2c08.png");
    // Drops whatever setup logged, so the final check sees only what these loads report.
    mLog.Clear();
    for (int kind : {0, 2, 5})
    {
        EXPECT_EQ(LoadPicture("rgb.png", mLocator, kind), nullptr) << kind;
    }
    // A null name and a null locator each give null, and neither is logged.
    EXPECT_EQ(LoadPicture(nullptr, mLocator, 3), nullptr);
    EXPECT_EQ(LoadPicture("rgb.png", nullptr, 3), nullptr);
    EXPECT_THAT(mLog.Messages(), IsEmpty());
}

TEST_F(PictureTest, PixelsComeInTheWantedKind)
{
    Put("plain/rgb.png", "pngsuite/basn2c08.png");
    Put("plain/grey.png", "pngsuite/basn0g08.png");
    const std::unique_ptr<Picture> rgb(LoadPicture("rgb.png", mLocator, 3));
    const std::unique_ptr<Picture> luminance(LoadPicture("rgb.png", mLocator, 1));
    const std::unique_ptr<Picture> rgba(LoadPicture("grey.png", mLocator, 4));
    ASSERT_TRUE(rgb && luminance && rgba);
    EXPECT_EQ(rgb->GetKind(), 3);
    EXPECT_EQ(luminance->GetKind(), 1);
    EXPECT_EQ(rgb->GetWidth(), 32);
    EXPECT_EQ(luminance->GetHeight(), 32);

    // One byte per pixel: each the weighted sum of the RGB picture's pixel.
    const Wm3::PixelImage decoded = ImagingTest::DecodeImageFile("pngsuite/basn2c08.png");
    const Wm3::PixelImage expected = decoded.ToLuminance();
    const std::uint8_t* colour = rgb->GetData();
    const std::uint8_t* grey = luminance->GetData();
    // Index 33 is row 1, column 1 of the 32 by 32 picture; 1023 is its last pixel.
    for (int i : {0, 33, 500, 1023})
    {
        // The green byte of a kind 3 load must equal the decoded file's byte exactly.
        EXPECT_EQ(colour[i * 3 + 1], decoded.mPixels[std::size_t(i) * 3 + 1]) << i;
        // A tolerance of 1 allows rounding differences in the weighted sum.
        EXPECT_NEAR(grey[i], expected.mPixels[std::size_t(i)], 1) << i;
    }
    // Pixel 40 of the grey picture loaded as kind 4: red equals blue because the grey value fills
    // every colour byte, and alpha is opaque.
    const std::uint8_t* pixel = rgba->GetData() + 4 * 40;
    EXPECT_EQ(pixel[0], pixel[2]);
    EXPECT_EQ(pixel[3], 255);
}

TEST_F(PictureTest, FilesThatCannotBeReadOrDecodedAreNamed)
{
    Put("plain/broken.png", "go/invalid-crc32.png");
    mLog.Clear();
    EXPECT_EQ(LoadPicture("missing.png", mLocator, 3), nullptr);
    EXPECT_EQ(LoadPicture("broken.png", mLocator, 3), nullptr);
    const std::vector<std::string> messages = mLog.Messages();
    ASSERT_EQ(messages.size(), 2u);
    // An unopenable file gets an exact message, while a broken one is matched by prefix only,
    // since the decoder's reason follows the colon.
    EXPECT_EQ(messages[0], "|can not read file 'missing.png': could not open file");
    EXPECT_THAT(messages[1], testing::StartsWith("|can not load file 'broken.png': "));
}

// In a fresh process: the engine starts once a process, and an earlier test may
// have started it.
TEST_F(PictureTest, EngineStartInstallsTheLoaderOfTheApplicationLayer)
{
    Put("plain/rgb.png", "pngsuite/basn2c08.png");
    // Before InitializeClasses the interface has no loader and returns null; afterwards the same
    // call succeeds.
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(Wm3::PictureInterface::Load("rgb.png", mLocator, 3), nullptr);
        ImagingTest::InitializeClasses();
        const std::unique_ptr<Wm3::PictureInterface> picture(Wm3::PictureInterface::Load("rgb.png", mLocator, 3));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), 32);
    });
}
