/*
 * Checks Controller: how each repeat type maps an application time onto the controller's time
 * range, when Update reports work due, and that a saved controller loads back with its fields and
 * its driven object. TestController exposes the base fields directly, so each case sets them and
 * calls the base methods. The driven object is held by the controller only weakly, which the last
 * test follows through a stream's lifetime.
 */
#include "foundation/resource/Controller.h"

#include "StreamTestClasses.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace StreamTestClasses;
using namespace Wm3;

namespace
{

using ControllerTest = StreamTest;

}

TEST_F(ControllerTest, ControlTimeFollowsTheRepeatType)
{
    struct Case
    {
        int repeat;
        double minTime;
        double maxTime;
        double time;
        double expected;
    };
    // With range 0 to 2: clamp pins to the ends; wrap takes time modulo 2, so 5 gives 1 and -0.5
    // gives 1.5; cycle runs back down on odd passes, so 3 gives 1 and 2.5 gives 1.5. The unknown
    // type 7 gives what cycle gives at 2.5. An empty range returns its only time.
    const Case cases[] = {
        {Controller::RT_CLAMP, 0, 2, -1, 0},
        {Controller::RT_CLAMP, 0, 2, 1.5, 1.5},
        {Controller::RT_CLAMP, 0, 2, 3, 2},
        {Controller::RT_WRAP, 0, 2, 2, 0},
        {Controller::RT_WRAP, 0, 2, 5, 1},
        {Controller::RT_WRAP, 0, 2, -0.5, 1.5},
        {Controller::RT_CYCLE, 0, 2, 1, 1},
        {Controller::RT_CYCLE, 0, 2, 3, 1},
        {Controller::RT_CYCLE, 0, 2, 2.5, 1.5},
        {Controller::RT_CYCLE, 0, 2, 4.5, 0.5},
        {7, 0, 2, 2.5, 1.5},
        {Controller::RT_WRAP, 1, 1, 5, 1},
        {Controller::RT_CYCLE, 1, 1, 5, 1},
    };
    for (const Case& c : cases)
    {
        TestController controller;
        controller.mRepeatType = c.repeat;
        controller.mMinTime = c.minTime;
        controller.mMaxTime = c.maxTime;
        EXPECT_DOUBLE_EQ(controller.GetControlTime(c.time), c.expected) << c.repeat << " at " << c.time;
    }
    TestController scaled;
    scaled.mMaxTime = 10;
    scaled.mFrequency = 2;
    scaled.mPhase = 1;
    // Frequency times time plus phase: 2 * 3 + 1 = 7, which lies inside 0 to 10 and so is left as
    // it is.
    EXPECT_DOUBLE_EQ(scaled.GetControlTime(3), 7);
}

TEST_F(ControllerTest, UpdatesAreDueOncePerTimeUnlessForced)
{
    TestController controller;
    controller.mAnswer = true;
    EXPECT_TRUE(controller.Update(1.0));
    // A second update at the same time reports nothing to do.
    EXPECT_FALSE(controller.Update(1.0));
    EXPECT_TRUE(controller.Update(2.0));
    // -DBL_MAX is due every time, even twice in a row.
    EXPECT_TRUE(controller.Update(-DBL_MAX));
    EXPECT_TRUE(controller.Update(-DBL_MAX));
    EXPECT_TRUE(controller.UpdateForViewer(nullptr));
    controller.mActive = false;
    // An inactive controller reports nothing due from any of the three calls.
    EXPECT_FALSE(controller.Update(3.0));
    EXPECT_FALSE(controller.UpdateForViewer(nullptr));
    EXPECT_FALSE(controller.PrepareForDraw(nullptr));
}

TEST_F(ControllerTest, TheRecordRoundTrips)
{
    SmartPointer<SceneObject> owner(new SceneObject);
    SmartPointer<TestController> controller(new TestController);
    controller->mRepeatType = Controller::RT_CYCLE;
    controller->mMinTime = 0.5;
    controller->mMaxTime = 4.0;
    controller->mPhase = 0.25;
    controller->mFrequency = 2.0;
    controller->mActive = false;
    // Attaching makes owner the controller's object, so saving the controller also saves the
    // owner.
    owner->AttachController(controller);
    EXPECT_EQ(controller->GetMemorySize(), 61 + 52);

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, SaveObject(controller)));
    auto* loaded = DynamicCast<TestController>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mRepeatType, Controller::RT_CYCLE);
    EXPECT_EQ(loaded->mMinTime, 0.5);
    EXPECT_EQ(loaded->mMaxTime, 4.0);
    EXPECT_EQ(loaded->mPhase, 0.25);
    EXPECT_EQ(loaded->mFrequency, 2.0);
    EXPECT_FALSE(loaded->mActive);
    ASSERT_NE(loaded->GetObject(), nullptr) << "the owner is saved with its controller";
    // The loaded owner lists the loaded controller as its first controller, so the link is
    // restored in both directions.
    EXPECT_EQ(loaded->GetObject()->GetController(0), loaded);
}

TEST_F(ControllerTest, TheDrivenObjectReadsNullOnceGone)
{
    // From a file: the driven object is saved with its controller but does not
    // hold it, so nothing holds it once the loading stream is gone.
    SmartPointer<SceneObject> driven(new SceneObject);
    SmartPointer<TestController> saved(new TestController);
    // SetObject alone does not make driven hold the controller.
    saved->SetObject(driven);
    SmartPointer<Controller> loaded;
    {
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, SaveObject(saved)));
        loaded = DynamicCast<Controller>(stream.GetObjectAt(0));
        ASSERT_NE(loaded.Get(), nullptr);
        ASSERT_NE(loaded->GetObject(), nullptr);
    }
    // Only the stream held the loaded copy of the driven object, so it is gone after the block.
    EXPECT_EQ(loaded->GetObject(), nullptr);
    // The object went while the controller still referred to it, which counts as a loss.
    EXPECT_TRUE(loaded->HasLostObject());
    loaded->SetObject(driven);
    EXPECT_FALSE(loaded->HasLostObject()) << "a new object forgets the loss";

    // An object that holds its controller detaches it as it goes: not a loss.
    SmartPointer<SceneObject> owner(new SceneObject);
    SmartPointer<TestController> attached(new TestController);
    owner->AttachController(attached);
    // Releasing the owner detaches its controller, which clears GetObject without counting a loss.
    owner = nullptr;
    EXPECT_EQ(attached->GetObject(), nullptr);
    EXPECT_FALSE(attached->HasLostObject());
}
