#include "X11Fixture.h"

#include "imaging/Picture.h"
#include "platform/NativeWindow.h"
#include "support/TestData.h"
#include "system/ContinueGameWindow.h"
#include "system/FileLocator.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The system's search path holds the PNG suite.
class X11ContinueGameWindowTest : public X11Fixture
{
protected:
    X11ContinueGameWindowTest()
        : X11Fixture(PngSuite())
    {
    }

    static Wm3::FileLocator* PngSuite()
    {
        auto* locator = new Wm3::FileLocator;
        locator->AddSearchPath(TestSupport::DataPath("images/pngsuite/").string().c_str(), false, false);
        return locator;
    }
};

}

TEST_F(X11ContinueGameWindowTest, ShowsThePictureAndItsButtonRestoresTheGame)
{
    SKIP_WITHOUT_XVFB(mServer);
    ShowWindow();
    mSystem.SetContinueWindowPicture("basn2c08.png");
    ASSERT_TRUE(mSystem.SetMinimized(true));
    const Wm3::ContinueGameWindow* window = mSystem.GetContinueWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->HasPicture());
    Platform::NativeWindow native;
    ASSERT_TRUE(Platform::GetNativeWindow(window->GetWindow(), native));
    // At the top right of the screen, which no panel takes.
    int left = 0;
    int top = 0;
    ASSERT_TRUE(Platform::GetWindowPosition(window->GetWindow(), left, top));
    EXPECT_EQ(left, 1024 - 320);
    EXPECT_EQ(top, 0);

    // The 32 x 32 picture is centred on the window's left quarter: its pixel (5, 7)
    // lands at (80 - 16 + 5, 100 - 16 + 7).
    const std::unique_ptr<Wm3::Picture> picture(Wm3::LoadPicture("basn2c08.png", mSystem.GetFileLocator(), 3));
    ASSERT_NE(picture, nullptr);
    const std::uint8_t* rgb = picture->GetData() + (7 * 32 + 5) * 3;
    const std::uint32_t expected = (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
    EXPECT_TRUE(RunUntil([&] { return mUser.GetPixel(native.mWindow, 69, 91) == expected; }))
        << std::hex << mUser.GetPixel(native.mWindow, 69, 91) << " " << expected;

    // A click in the button (90, 160, 140 x 30) restores the game's window.
    mUser.MovePointerTo(left + 160, top + 175);
    mUser.Button(1, true);
    mUser.Button(1, false);
    EXPECT_TRUE(RunUntil([&] { return mSystem.GetContinueWindow() == nullptr; }));
    EXPECT_FALSE(mSystem.IsMinimized());
}
