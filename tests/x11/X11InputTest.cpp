/*
 * Drives the shown window with XTest key, button and pointer events from the user's connection. It
 * checks what reaches the application's event list and the system's input values, with RunUntil's
 * input step polling the devices where the values matter.
 */
#include "X11Fixture.h"

#include "platform/WinConstants.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::Contains;
using testing::ElementsAre;

namespace
{

using X11InputTest = X11Fixture;

}

TEST_F(X11InputTest, KeyPressesArriveAsKeyEvents)
{
    SKIP_WITHOUT_XVFB(mServer);
    ShowWindow();
    for (const char* key : {"a", "Right", "space", "Escape"})
    {
        mUser.Key(key, true);
        mUser.Key(key, false);
    }
    // ElementsAre needs exactly these eight texts in this order, one press and one release per
    // key.
    EXPECT_TRUE(RunUntil([&] { return mApplication.mEvents.size() >= 8; }));
    EXPECT_THAT(mApplication.EventTexts(),
        ElementsAre("key 0 58 97 down", "key 0 58 65 up", "key 0 12 0 down", "key 0 12 0 up", "key 0 39 32 down",
            "key 0 39 32 up", "key 0 16 27 down", "key 0 16 27 up"));
}

TEST_F(X11InputTest, TheKeyboardReportsScanCodesUntilTheWindowLosesTheFocus)
{
    SKIP_WITHOUT_XVFB(mServer);
    ShowWindow();
    mSystem.UpdateInput();
    mUser.Key("a", true);
    mUser.Key("Right", true);
    mUser.Key("KP_Enter", true);
    // KP_Enter went down last, so once it reads 1 the two earlier keys are checked without
    // waiting.
    EXPECT_TRUE(RunUntil([&] { return mSystem.GetInputValue(0, Platform::DIK_NUMPADENTER) == 1.0f; }, true));
    EXPECT_EQ(mSystem.GetInputValue(0, Platform::DIK_A), 1.0f);
    EXPECT_EQ(mSystem.GetInputValue(0, Platform::DIK_RIGHT), 1.0f);
    mUser.Key("a", false);
    EXPECT_TRUE(RunUntil([&] { return mSystem.GetInputValue(0, Platform::DIK_A) == 0.0f; }, true));

    // Another window takes the focus: the devices are lost, and the keys held
    // are reset.
    mUser.TakeFocus();
    EXPECT_TRUE(RunUntil([&] { return mSystem.GetInputValue(0, Platform::DIK_RIGHT) == 0.0f; }, true));
    // These keys are released only after the check, so the reset seen above comes from the lost
    // focus and not from a release.
    mUser.Key("Right", false);
    mUser.Key("KP_Enter", false);
}

TEST_F(X11InputTest, TheMouseReportsButtonsMovementAndWhereThePointerIs)
{
    SKIP_WITHOUT_XVFB(mServer);
    ShowWindow();
    mSystem.UpdateInput();
    mUser.MovePointerTo(100, 50);
    mUser.Button(1, true);
    mUser.Button(1, false);
    mUser.Button(5, true);
    mUser.Button(5, false);
    EXPECT_TRUE(RunUntil([&] { return mApplication.mEvents.size() >= 6; }, true));
    const std::vector<std::string> events = mApplication.EventTexts();
    EXPECT_THAT(events, Contains("key 1 19 0 down"));
    EXPECT_THAT(events, Contains("key 1 19 0 up"));
    EXPECT_THAT(events, Contains("key 1 23 0 up"));
    float x = 0.0f;
    float y = 0.0f;
    mSystem.GetMousePosition(x, y);
    // The pointer's place is a fraction of the 320 x 200 window at the screen's top left: 100 /
    // 320 = 0.3125 and 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ(x, 100.0f / 320.0f);
    EXPECT_FLOAT_EQ(y, 50.0f / 200.0f);

    // Relative motion is counted in the device's units.
    mSystem.GetMouseMovement(x, y);
    mUser.MovePointerBy(40, -20);
    // The x movement may come over several input steps, so it is summed. The exact check
    // afterwards makes sure the 40 units gave 0.04 in all and no more.
    float moved = 0.0f;
    EXPECT_TRUE(RunUntil([&] {
        mSystem.GetMouseMovement(x, y);
        moved += x;
        return moved >= 0.04f;
    }, true));
    EXPECT_FLOAT_EQ(moved, 0.04f);
}
