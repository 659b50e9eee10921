/*
 * Checks how a SimGameObject adds, names, finds and removes its components, and what happens when
 * a member is removed in the middle of a manager frame. Recording components log each Attach,
 * Detach and frame hook into Calls(), and each test clears that log before the step it checks.
 * GameWorld builds one manager holding object "o" with three components and lets any component's
 * action remove a member mid-frame. That frame is then compared with a frame that removed nothing,
 * passed through WithoutCallsAfterRemoval.
 */
#include "game/simulation/SimGameObject.h"

#include "simulation/RecordingMembers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using SimulationTest::Calls;
using SimulationTest::RecordingComponent;
using SimulationTest::RecordingObject;
using testing::ElementsAre;
using testing::UnorderedElementsAre;
using Wm3::Component;
using Wm3::SimGameObject;
using Wm3::SimManager;
using Wm3::SimObject;
using Wm3::SmartPointer;

namespace
{

class SimGameObjectTest : public SimulationTest::RecordingTest
{
protected:
    // Gives each component its name before it is added, so the logged call prefixes can be read
    // and a test can see whether AddComponent renamed it.
    SmartPointer<RecordingComponent> Named(const char* name)
    {
        SmartPointer<RecordingComponent> component = new RecordingComponent;
        component->SetName(name);
        return component;
    }
};

// The object "o" of a manager with the components p0 to p2; the manager alone
// holds the object, and the object alone its components.
class GameWorld
{
public:
    // The object goes into the manager before its components, and the components are named p0 to
    // p2 by slot so that ActionOf can map "pN" back to its index.
    GameWorld()
    {
        EXPECT_TRUE(mManager->AddObject(mObject, "o"));
        for (int i = 0; i < 3; ++i)
        {
            mComponents[i] = new RecordingComponent;
            EXPECT_TRUE(mObject->AddComponent(mComponents[i], ("p" + std::to_string(i)).c_str()));
        }
    }

    ~GameWorld()
    {
        // A test's action may already have removed "o", and RemoveObject on it again would fail
        // the EXPECT_TRUE, so only an object FindObject still returns is removed.
        if (SimObject* object = mManager->FindObject("o"))
        {
            EXPECT_TRUE(mManager->RemoveObject(object));
        }
    }

    // Set before the first frame, while every member is alive.
    std::function<void()>& ActionOf(const std::string& name) { return mComponents[name[1] - '0']->mAction; }

    // Takes the named component out of the object, or the object ("o") out of the
    // manager, when it is still there.
    void Remove(const std::string& name)
    {
        // The object is looked up again on every call because an earlier removal may have taken it
        // out; once it is gone, a component name removes nothing either.
        SimObject* object = mManager->FindObject("o");
        if (name == "o" && object)
        {
            EXPECT_TRUE(mManager->RemoveObject(object));
        }
        else if (object)
        {
            // The result is not checked, so removing a component that is already gone is a no-op
            // here, as the second call of an action shows.
            static_cast<SimGameObject*>(object)->RemoveComponentByName(name.c_str());
        }
    }

    // Update then PostUpdate of the manager; the calls they made but Detach.
    std::vector<std::string> Frame()
    {
        Calls().clear();
        mManager->Update();
        mManager->PostUpdate();
        std::vector<std::string> calls;
        // A frame that removes nothing logs no Detach, so Detach calls are dropped to keep the two
        // lists comparable.
        std::copy_if(Calls().begin(), Calls().end(), std::back_inserter(calls),
            [](const std::string& call) { return call.find(".Detach") == std::string::npos; });
        return calls;
    }

private:
    // Only the manager is held by a smart pointer; mObject and mComponents are raw and, once
    // added, are kept alive by the manager and the object alone.
    SmartPointer<SimManager> mManager = new SimManager;
    RecordingObject* mObject = new RecordingObject;
    RecordingComponent* mComponents[3] = {};
};

}

TEST_F(SimGameObjectTest, RemovingTheFirstOfThreeComponentsKeepsTheOthersFoundAndRemovable)
{
    SmartPointer<SimGameObject> object = new SimGameObject;
    SmartPointer<RecordingComponent> components[3] = {Named("a"), Named("b"), Named("c")};
    for (SmartPointer<RecordingComponent>& component : components)
    {
        ASSERT_TRUE(object->AddComponent(component, component->GetName()));
    }
    EXPECT_THAT(Calls(), ElementsAre("a.Attach", "b.Attach", "c.Attach"));

    Calls().clear();
    // Taking out the first entry is the case that moves the later entries in the object's table;
    // the finds that follow check that b and c survive that move.
    ASSERT_TRUE(object->RemoveComponent(components[0]));
    EXPECT_EQ(object->FindComponent("a"), nullptr);
    EXPECT_EQ(object->FindComponent("b"), components[1].Get());
    EXPECT_EQ(object->FindComponent("c"), components[2].Get());
    EXPECT_TRUE(object->RemoveComponentByName("c"));
    EXPECT_TRUE(object->RemoveComponent(components[1]));
    // b was already removed through its pointer, so the second attempt by name returns false and
    // logs no Detach.
    EXPECT_FALSE(object->RemoveComponentByName("b"));
    EXPECT_EQ(object->GetComponentQuantity(), 0);
    EXPECT_THAT(Calls(), ElementsAre("a.Detach", "c.Detach", "b.Detach"));
}

// The second name is either the same text or a different string with the same CRC, and both are
// refused, so a match on the CRC alone is enough to block an add.
TEST_F(SimGameObjectTest, ATakenNameOrOneWithTheSameCrcRefusesTheSecondComponent)
{
    for (const char* second : {"plumless", "buckeroo"})
    {
        SmartPointer<SimGameObject> object = new SimGameObject;
        SmartPointer<RecordingComponent> first = Named("first");
        SmartPointer<RecordingComponent> rival = Named("rival");
        ASSERT_TRUE(object->AddComponent(first, "plumless"));
        Calls().clear();
        EXPECT_FALSE(object->AddComponent(rival, second)) << second;
        EXPECT_TRUE(Calls().empty()) << "the rival is not even offered the object";
        // The refused rival keeps its own name, so a component is not renamed before the name
        // check passes.
        EXPECT_STREQ(rival->GetName().GetText(), "rival");
        EXPECT_EQ(object->FindComponent("plumless"), first.Get());
        EXPECT_EQ(object->GetComponentQuantity(), 1);
    }
}

// With mAccepts false the recording component refuses the object when it is attached; the refusal
// must leave its old name and an empty table.
TEST_F(SimGameObjectTest, AComponentThatRefusesTheObjectIsNeitherNamedNorStored)
{
    SmartPointer<SimGameObject> object = new SimGameObject;
    SmartPointer<RecordingComponent> component = Named("before");
    component->mAccepts = false;
    EXPECT_FALSE(object->AddComponent(component, "after"));
    EXPECT_STREQ(component->GetName().GetText(), "before");
    EXPECT_EQ(object->FindComponent("after"), nullptr);
    EXPECT_EQ(object->GetComponentQuantity(), 0);
}

// Creation by type name succeeds only for component types: a plain SimObject and the manager-side
// ComponentInterface are refused and leave nothing stored.
TEST_F(SimGameObjectTest, ComponentsAreCreatedByTypeNameOnlyWhenTheyAreComponents)
{
    SmartPointer<SimGameObject> object = new SimGameObject;
    EXPECT_FALSE(object->CreateComponent("Wm3.SimObject", "part"));
    EXPECT_FALSE(object->CreateComponent("Wm3.ComponentInterface", "part"));
    EXPECT_EQ(object->GetComponentQuantity(), 0);
    ASSERT_TRUE(object->CreateComponent("Wm3.TestRecordingComponent", "part"));
    Component* part = object->FindComponent("part");
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->GetName().GetText(), "part");
    // A count of 1 means the object's table is the only holder of the component it created.
    EXPECT_EQ(part->GetReferences(), 1);
}

TEST_F(SimGameObjectTest, ARenamedComponentIsNotRemovableByNameButClearingEmptiesTheTable)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<SimGameObject> object = new SimGameObject;
    ASSERT_TRUE(manager->AddObject(object, "object"));
    SmartPointer<RecordingComponent> kept = Named("kept");
    SmartPointer<RecordingComponent> renamed = Named("named");
    ASSERT_TRUE(object->AddComponent(kept, "kept"));
    ASSERT_TRUE(object->AddComponent(renamed, "named"));
    renamed->SetName("renamed");

    EXPECT_EQ(object->FindComponent("renamed"), nullptr);
    // Removing through the pointer fails as well once the current name no longer matches the key
    // it was stored under.
    EXPECT_FALSE(object->RemoveComponent(renamed));
    EXPECT_FALSE(object->RemoveComponentByName("renamed"));
    EXPECT_EQ(object->GetComponentQuantity(), 2);

    Calls().clear();
    // Taking the object out of its manager detaches every component, renamed or not, and empties
    // the table; the counts of 1 that follow leave only the test's own pointers.
    ASSERT_TRUE(manager->RemoveObject(object));
    EXPECT_EQ(object->GetComponentQuantity(), 0);
    EXPECT_THAT(Calls(), UnorderedElementsAre("kept.Detach", "renamed.Detach"));
    EXPECT_EQ(object->GetManager(), nullptr);
    EXPECT_EQ(kept->GetReferences(), 1);
    EXPECT_EQ(renamed->GetReferences(), 1);
}

// Each of p0 to p2 acts in turn, and the victim is each component or the object, which takes all
// three components with it.
TEST_F(SimGameObjectTest, AComponentRemovedDuringAFrameOutlivesItsCallAndIsNotCalledAgainWhileTheOthersRunOnce)
{
    // With no actions the frame logs eight calls, one Update and one PostUpdate for each of the
    // four members.
    const std::vector<std::string> baseline = GameWorld().Frame();
    ASSERT_EQ(baseline.size(), 8u);
    struct Case
    {
        const char* victim;
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"p0", {"p0"}},
        {"p1", {"p1"}},
        {"p2", {"p2"}},
        {"o", {"o", "p0", "p1", "p2"}},
    };
    for (const std::string actor : {"p0", "p1", "p2"})
    {
        for (const Case& c : cases)
        {
            GameWorld world;
            // The count is read after setup, so only the deletions caused by the removal are
            // measured.
            const int alive = Wm3::Object::GetLiveObjectCount();
            int aliveAfterRemoval = -1;
            const std::string victim = c.victim;
            // aliveAfterRemoval starts at -1 and acts as a once-only guard, so a component that is
            // called in both Update and PostUpdate removes its victim just once.
            world.ActionOf(actor) = [&world, &aliveAfterRemoval, victim] {
                if (aliveAfterRemoval < 0)
                {
                    world.Remove(victim);
                    aliveAfterRemoval = Wm3::Object::GetLiveObjectCount();
                }
            };
            // The frame is compared with the baseline passed through WithoutCallsAfterRemoval,
            // given the actor and every member its removal takes away.
            EXPECT_EQ(world.Frame(), SimulationTest::WithoutCallsAfterRemoval(baseline, actor, c.removed))
                << actor << " removes " << victim;
            // An unchanged count right after the removal shows nothing was deleted while the frame
            // was still running, even when the actor removed itself or its own object.
            EXPECT_EQ(aliveAfterRemoval, alive) << actor << " removes " << victim << ": deleted during the frame";
            // After the frame exactly the removed members are gone: one for a component, four when
            // "o" takes its three components along.
            EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), alive - static_cast<int>(c.removed.size()))
                << actor << " removes " << victim;
        }
    }
}
