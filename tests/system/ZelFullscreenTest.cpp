/*
 * Checks how ZelFullscreen builds its list of fullscreen display modes and how it picks and
 * switches modes, using screen modes scripted on the headless platform. The fixture scripts one
 * set of modes for every test and clears it afterwards. ZelFullscreen reads the modes once, when
 * it is constructed. A test that rescripts the modes later therefore only changes what the display
 * will accept. It does not change the manager's list.
 */
#include "system/ZelFullscreen.h"

#include "foundation/logging/LogChannel.h"
#include "platform/DisplayModes.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using TestSupport::LogCapture;
using Wm3::DisplayMode;
using Wm3::ZelFullscreen;

namespace
{

class ZelFullscreenTest : public testing::Test
{
protected:
    ZelFullscreenTest()
    {
        // Nine modes: 1024x768 at three refresh rates for each of 16 and 32 bits, plus 640x400 and
        // 320x240, which are under 480 high, and 800x600 at 32 bits only.
        Platform::SetHeadlessScreenModes({{1024, 768, 16, 60}, {1024, 768, 16, 75}, {1024, 768, 16, 56},
            {1024, 768, 32, 60}, {1024, 768, 32, 85}, {1024, 768, 32, 100}, {640, 400, 32, 60}, {320, 240, 32, 60},
            {800, 600, 32, 60}});
    }
    // Clearing the scripted modes keeps them from reaching any later test that builds its own
    // display state.
    ~ZelFullscreenTest() override { Platform::SetHeadlessScreenModes({}); }
};

}

TEST_F(ZelFullscreenTest, ListsTheModesOfAtLeast640By480)
{
    LogCapture capture;
    const ZelFullscreen fullscreen;
    // The enumeration line is logged once, by the constructor.
    EXPECT_THAT(capture.Messages(), ElementsAre("|Enumerating screen modes"));
    // Nine scripted modes less 640x400 and 320x240, which are under 480 high, leaves seven.
    ASSERT_EQ(fullscreen.GetModes().GetQuantity(), 7);
    for (int i = 0; i < fullscreen.GetModes().GetQuantity(); ++i)
    {
        EXPECT_TRUE(fullscreen.GetModes()[i].mFullscreen);
        EXPECT_GE(fullscreen.GetModes()[i].mHeight, 480);
    }
    // The kept modes stay in scripted order, so 800x600, scripted last, ends up at index six.
    EXPECT_EQ(fullscreen.GetModes()[6].mWidth, 800);

    // With no mode at least 480 high, the list is not left empty. It holds a single 640x480,
    // 32-bit, 60 Hz mode instead.
    Platform::SetHeadlessScreenModes({{320, 240, 32, 60}});
    const ZelFullscreen fallback;
    ASSERT_EQ(fallback.GetModes().GetQuantity(), 1);
    const DisplayMode& only = fallback.GetModes()[0];
    EXPECT_EQ(only.mWidth, 640);
    EXPECT_EQ(only.mHeight, 480);
    EXPECT_EQ(only.mBitsPerPixel, 32);
    EXPECT_EQ(only.mRefreshRate, 60);
}

TEST_F(ZelFullscreenTest, FindsTheHighestRefreshRateUpToTheWantedOne)
{
    const ZelFullscreen fullscreen;
    struct Case
    {
        int width;
        int height;
        int bits;
        int refresh;
        int foundBits;
        int foundRefresh;
    };
    const Case cases[] = {
        // Bits 0 mean 16; refresh rates below 60 mean 60.
        {1024, 768, 0, 0, 16, 60},
        {1024, 768, 16, 75, 16, 75},
        {1024, 768, 32, 85, 32, 85},
        {1024, 768, 32, 59, 32, 60},
        {800, 600, 32, 120, 32, 60},
    };
    // For example, the first case asks for bits 0 and refresh 0, which become 16 bits and 60 Hz.
    // The 16-bit 1024x768 rates are 60, 75 and 56, and the highest of these not above 60 is 60.
    // The last case asks 800x600 for 120 Hz and gets 60, the only rate listed.
    for (const Case& c : cases)
    {
        const DisplayMode mode = fullscreen.FindMode(c.width, c.height, true, c.bits, c.refresh, 0.0f);
        EXPECT_EQ(mode.mWidth, c.width) << c.bits << " " << c.refresh;
        EXPECT_EQ(mode.mBitsPerPixel, c.foundBits);
        EXPECT_EQ(mode.mRefreshRate, c.foundRefresh) << c.bits << " " << c.refresh;
    }
    // A mode that is not found comes back with width 0. Here 800x600 exists only at 32 bits, and
    // 1280x1024 is not listed at all.
    EXPECT_EQ(fullscreen.FindMode(800, 600, true, 16, 60, 0.0f).mWidth, 0);
    EXPECT_EQ(fullscreen.FindMode(1280, 1024, true, 32, 60, 0.0f).mWidth, 0);
}

TEST_F(ZelFullscreenTest, SwitchesOnlyToListedModes)
{
    ZelFullscreen fullscreen;
    // The three detailed lines expected from the successful switch are captured with the default
    // channel's threshold raised to 3. The threshold goes back to 2 afterwards.
    Wm3::LogChannel::GetDefault().SetThreshold(3);
    LogCapture capture;
    // 75 Hz is listed only for 16-bit 1024x768, so the 32-bit request is refused before the
    // display is asked.
    EXPECT_FALSE(fullscreen.SetMode(1024, 768, true, 32, 75, 0.0f));
    EXPECT_THAT(capture.Messages(), ElementsAre("|display mode not supported"));
    capture.Clear();
    EXPECT_TRUE(fullscreen.SetMode(1024, 768, true, 32, 85, 0.0f));
    EXPECT_THAT(capture.Messages(), ElementsAre("|setting fullscreen mode: 1024x768, 32, 85",
        "|changing display settings returned 0", "|display mode change successful"));
    Platform::ScreenMode current;
    // The switch reaches the platform: the headless display now reports the 85 Hz mode as current.
    ASSERT_TRUE(Platform::GetCurrentScreenMode(current));
    EXPECT_EQ(current.mRefreshRate, 85);
    Wm3::LogChannel::GetDefault().SetThreshold(2);

    // A mode the display stopped offering is refused by the display.
    Platform::SetHeadlessScreenModes({{800, 600, 32, 60}});
    capture.Clear();
    // 1024x768 at 60 Hz is still in the list built at construction, so the request passes the list
    // check and fails only when the display is asked.
    EXPECT_FALSE(fullscreen.SetMode(1024, 768, true, 32, 60, 0.0f));
    EXPECT_THAT(capture.Messages(), ElementsAre("|display mode could not be set"));
}
