/*
 * Checks InputState, which queues input changes, reads values from per-device tables plus the
 * queued changes due by a given time, applies the queue in order up to a time, and turns mouse
 * changes into application events. Each test feeds changes through Deliver, which stamps them with
 * the fixture application's clock. The tests then read back the pending queue, the values, the
 * device count, the events handed to the application and the logged messages. ProcessMouseEvents
 * reads the queue without emptying it, so events are handed over before ApplyEventsUntil moves the
 * changes into the tables.
 */
#include "system/input/InputState.h"

#include "InputSystemFixture.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::InputChange;
using Wm3::InputState;

namespace
{

class InputStateTest : public InputSystemFixture
{
protected:
    // Delivers one change at the application time t.
    void Deliver(std::int32_t device, std::int32_t key, float value, double t = 0.0)
    {
        // The clock must be set before AddEvents, because the queued change carries this time and
        // not the 1234.0 written into it; the first test reads back 5.0.
        mApplication.mTime = t;
        Wm3::Array<InputChange> changes(0, 1);
        changes.Append(InputChange{device, key, value, 1234.0});
        mState.AddEvents(changes);
    }

    // Starts with an empty queue and no device tables, as the device count of 0 at the start of
    // the second test shows.
    InputState mState;
};

}

TEST_F(InputStateTest, DeliveredChangesAreStampedWithTheApplicationTime)
{
    Deliver(0, 30, 1.0f, 5.0);
    ASSERT_EQ(mState.GetPending().GetQuantity(), 1);
    EXPECT_EQ(mState.GetPending()[0].mTime, 5.0);
}

TEST_F(InputStateTest, ValuesReadTheTableAndTheChangesDueByThen)
{
    // A negative device reads 0 and adds nothing. Reading device 2 makes the count 3, so a read of
    // a known device type creates every table up to and including it.
    EXPECT_EQ(mState.GetValueAt(-1, 30, 0.0), 0.0f);
    EXPECT_EQ(mState.GetDeviceCount(), 0);
    EXPECT_EQ(mState.GetValueAt(2, 30, 0.0), 0.0f);
    EXPECT_EQ(mState.GetDeviceCount(), 3);

    Deliver(0, 30, 1.0f, 5.0);
    // A change that is not yet applied counts for a read only once it is due. At 4.9 the change
    // stamped 5.0 is not seen, at 5.0 it is, and only device 0 sees it.
    EXPECT_EQ(mState.GetValueAt(0, 30, 4.9), 0.0f);
    EXPECT_EQ(mState.GetValueAt(0, 30, 5.0), 1.0f);
    EXPECT_EQ(mState.GetValueAt(1, 30, 5.0), 0.0f);
    mState.ApplyEventsUntil(5.0);
    EXPECT_THAT(mState.GetPending().GetQuantity(), 0);
    // Once applied, the value sits in the table, so a read at 0.0, earlier than the change's time,
    // still gives 1.0.
    EXPECT_EQ(mState.GetValueAt(0, 30, 0.0), 1.0f);
}

TEST_F(InputStateTest, DevicesBeyondTheThreeDeviceTypesReadZeroAndAddNoTable)
{
    EXPECT_EQ(InputState::DeviceTypeCount, 3);
    // Each of these devices is at or past DeviceTypeCount, from 3 all the way to INT32_MAX.
    for (std::int32_t device : {3, 1000, 1000000, INT32_MAX})
    {
        EXPECT_EQ(mState.GetValueAt(device, 30, 0.0), 0.0f) << device;
        EXPECT_EQ(mState.GetDeviceCount(), 0) << device;
    }
    // Changes of such devices are dropped when applied, never stored.
    Deliver(7, 30, 1.0f);
    Deliver(0, 30, 1.0f);
    mState.ApplyEventsUntil(0.0);
    // Device 7's change was skipped: only device 0's table exists, and the queue is still emptied.
    EXPECT_EQ(mState.GetDeviceCount(), 1);
    EXPECT_THAT(mState.GetPending().GetQuantity(), 0);
    EXPECT_EQ(mState.GetValueAt(0, 30, 0.0), 1.0f);
}

TEST_F(InputStateTest, AResetZeroesTheKeyboardKeysUnlessALaterChangeSetsThem)
{
    Deliver(0, 30, 1.0f);
    Deliver(0, 31, 1.0f);
    Deliver(0, 1000, 1.0f);
    mState.ApplyEventsUntil(0.0);

    Deliver(0, -1, 0.0f, 1.0);
    Deliver(0, 31, 1.0f, 1.0);
    // Key -1 on device 0 is a reset stamped 1.0, and the change to key 31 is queued after it.
    // Reads apply the queue in order, so the reset zeroes key 30 and the later change sets key 31
    // back to 1.0. At 0.5 the reset is not yet due, so the table's 1.0 shows.
    EXPECT_EQ(mState.GetValueAt(0, 30, 1.0), 0.0f);
    EXPECT_EQ(mState.GetValueAt(0, 31, 1.0), 1.0f);
    EXPECT_EQ(mState.GetValueAt(0, 30, 0.5), 1.0f);
    mState.ApplyEventsUntil(1.0);
    EXPECT_EQ(mState.GetValueAt(0, 30, 1.0), 0.0f);
    EXPECT_EQ(mState.GetValueAt(0, 31, 1.0), 1.0f);
    // Keys from 256 on, where buttons live, keep their values.
    EXPECT_EQ(mState.GetValueAt(0, 1000, 1.0), 1.0f);
}

TEST_F(InputStateTest, ApplyingStopsAtTheFirstChangeNotYetDue)
{
    // Queued in the order 1.0, 3.0, 2.0, which shows the queue is not kept sorted by time.
    Deliver(2, 2001, 1.0f, 1.0);
    Deliver(2, 2002, 1.0f, 3.0);
    Deliver(2, 2003, 1.0f, 2.0);
    // Applying up to 2.0 takes the change at 1.0, meets the one at 3.0 and stops there. The change
    // at 2.0 stays behind it in the queue.
    mState.ApplyEventsUntil(2.0);
    ASSERT_EQ(mState.GetPending().GetQuantity(), 2);
    EXPECT_EQ(mState.GetPending()[0].mKey, 2002);
    EXPECT_EQ(mState.GetPending()[1].mKey, 2003);
    EXPECT_EQ(mState.GetValueAt(2, 2001, 0.0), 1.0f);
    // Reads stop at the same point: key 2003's change is stamped 2.0 but sits behind the change at
    // 3.0, so it reads 0.
    EXPECT_EQ(mState.GetValueAt(2, 2003, 2.0), 0.0f);
}

TEST_F(InputStateTest, OnlyKeysFromZeroOnAreStored)
{
    Deliver(1, -1003, 5.0f);
    Deliver(2, -2001, 0.5f);
    Deliver(1, 5000, 0.25f);
    mState.ApplyEventsUntil(0.0);
    // Key 0 stays 0 for devices 1 and 2, so a negative key such as -1003 or -2001 is neither
    // stored nor folded onto entry 0.
    EXPECT_EQ(mState.GetValueAt(1, 0, 0.0), 0.0f);
    EXPECT_EQ(mState.GetValueAt(2, 0, 0.0), 0.0f);
    // Past the end is the last entry.
    EXPECT_EQ(mState.GetValueAt(1, InputState::TableSize - 1, 0.0), 0.25f);
}

TEST_F(InputStateTest, MouseButtonsAndTheWheelBecomeEventsForTheApplication)
{
    Deliver(1, -1000, 0.5f);
    Deliver(1, 1000, 1.0f);
    Deliver(1, 1001, 1.0f);
    Deliver(1, 1002, 0.0f);
    Deliver(1, -1005, -2.0f);
    Deliver(1, -1005, 1.0f);
    Deliver(1, -1005, 0.0f);
    Deliver(0, 30, 1.0f);
    mState.ProcessMouseEvents();
    // Each button or wheel change becomes a mouse event carrying the pointer (0.5, 0), followed by
    // a key event. Buttons 1000, 1001 and 1002 give keys 19, 21 and 20: down for 1.0, up for 0.0.
    // The wheel, -1005, gives key 23 up for -2.0, key 22 down for 1.0 and key 22 up for 0.0. The
    // pointer change itself and device 0's key add no event of their own here.
    EXPECT_THAT(EventTexts(),
        ElementsAre("mouse 0.5 0", "key 1 19 0 down", "mouse 0.5 0", "key 1 21 0 down", "mouse 0.5 0",
            "key 1 20 0 up", "mouse 0.5 0", "key 1 23 0 up", "mouse 0.5 0", "key 1 22 0 down", "mouse 0.5 0",
            "key 1 22 0 up"));
    // Each key event carries the mouse event handed over just before it.
    const auto* key = Wm3::DynamicCast<Wm3::KeyEvent>(mApplication.mEvents[1].Get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetMouse(), mApplication.mEvents[0].Get());
    // The changes stay queued for ApplyEventsUntil.
    EXPECT_EQ(mState.GetPending().GetQuantity(), 8);
}

TEST_F(InputStateTest, PointerMovesAloneMakeOneMouseEvent)
{
    Deliver(1, -1000, 0.25f);
    Deliver(1, -1001, 0.75f);
    Deliver(1, -1000, 0.5f);
    mState.ProcessMouseEvents();
    // Three pointer changes give one mouse event with the last x (0.5) and y (0.75), and
    // GetMousePosition returns the same pair.
    EXPECT_THAT(EventTexts(), ElementsAre("mouse 0.5 0.75"));
    float x = 0.0f;
    float y = 0.0f;
    mState.GetMousePosition(x, y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.75f);
    mState.ApplyEventsUntil(0.0);
    mApplication.mEvents.clear();
    // ApplyEventsUntil has emptied the queue, so this pass has no changes to turn into events.
    mState.ProcessMouseEvents();
    EXPECT_THAT(EventTexts(), IsEmpty());
}

TEST_F(InputStateTest, AFourthButtonIsLoggedAndStillStored)
{
    TestSupport::LogCapture capture;
    Deliver(1, 1003, 1.0f);
    // A device-1 change with key -1 makes neither an event nor a log line; only the two key-1003
    // changes are logged.
    Deliver(1, -1, 0.0f);
    Deliver(1, 1003, 1.0f);
    mState.ProcessMouseEvents();
    EXPECT_THAT(EventTexts(), IsEmpty());
    // The unknown button is logged once per change and makes no event, yet its value is still
    // stored when applied.
    EXPECT_THAT(capture.Messages(), ElementsAre("input|unknown mouse key 1003", "input|unknown mouse key 1003"));
    mState.ApplyEventsUntil(0.0);
    EXPECT_EQ(mState.GetValueAt(1, 1003, 0.0), 1.0f);
}

TEST_F(InputStateTest, MovementIsSummedUntilTaken)
{
    Deliver(1, -1003, 1000.0f);
    Deliver(1, -1003, 500.0f);
    Deliver(1, -1004, -300.0f);
    mState.ProcessMouseEvents();
    float x = 0.0f;
    float y = 0.0f;
    mState.TakeMouseMovement(x, y);
    // Movement is scaled by 1/1000 and summed: 1000 + 500 gives 1.5 on x, and -300 gives -0.3 on
    // y. Taking the movement resets both sums, so the second take reads 0. Movement alone hands
    // over no event.
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -0.3f);
    mState.TakeMouseMovement(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_THAT(EventTexts(), IsEmpty());
}
