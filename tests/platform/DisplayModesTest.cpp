/*
 * Sets a headless list of three modes, the first current, then checks a refused change, changes
 * between listed modes, a restore to the mode before the first change, and an empty list with no
 * current mode.
 */
#include "platform/DisplayModes.h"

#include "platform/WinConstants.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(DisplayModesTest, TheHeadlessDisplaySwitchesBetweenItsModesAndBack)
{
    SetHeadlessScreenModes({{1024, 768, 32, 60}, {800, 600, 32, 60}, {800, 600, 32, 75}});
    ASSERT_EQ(ListScreenModes().size(), 3u);
    ScreenMode current;
    ASSERT_TRUE(GetCurrentScreenMode(current));
    EXPECT_EQ(current.mWidth, 1024);

    // No listed mode has 16-bit depth, so the change fails though size and rate match one.
    EXPECT_EQ(ChangeScreenMode({800, 600, 16, 75}), DISP_CHANGE_BADMODE);
    EXPECT_EQ(ChangeScreenMode({800, 600, 32, 75}), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeScreenMode({800, 600, 32, 60}), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(GetCurrentScreenMode(current));
    EXPECT_EQ(current.mRefreshRate, 60);
    EXPECT_EQ(current.mWidth, 800);

    // Back to the mode before the first change.
    RestoreScreenMode();
    ASSERT_TRUE(GetCurrentScreenMode(current));
    EXPECT_EQ(current.mWidth, 1024);

    SetHeadlessScreenModes({});
    EXPECT_TRUE(ListScreenModes().empty());
    EXPECT_FALSE(GetCurrentScreenMode(current));
}
