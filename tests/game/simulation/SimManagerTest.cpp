/*
 * Checks SimManager: how it adds, creates, finds and removes objects and manager components, the
 * order in which a frame and the numbered passes call them, how it asks an owner manager for names
 * it does not hold, and how the manager and its members keep each other alive. Recording members
 * log every hook into Calls(), and each test clears the log before the step it checks. World
 * builds three components and three objects and lets any member's action remove any member in the
 * middle of a frame. RemoveEveryMember takes a manager apart at the end of a test, because members
 * left inside keep the manager alive.
 */
#include "game/simulation/SimManager.h"

#include "simulation/RecordingMembers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using SimulationTest::Calls;
using SimulationTest::RecordingComponent;
using SimulationTest::RecordingInterface;
using SimulationTest::RecordingObject;
using Wm3::ComponentInterface;
using Wm3::SimGameObject;
using Wm3::SimManager;
using Wm3::SimObject;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

class SimManagerTest : public SimulationTest::RecordingTest
{
};

// Answers a fixed object for every name it is asked and records who asked.
class ResolvingManager : public SimManager
{
public:
    // Records the name and the asking manager before it answers, so a test can see whether and by
    // whom the owner was asked; mAnswer is returned whatever the name.
    SimObject* ResolveObject(const String& name, SimManager* asking) override
    {
        mAskedName = name.GetText();
        mAsking = asking;
        return mAnswer;
    }

    SimObject* mAnswer = nullptr;
    std::string mAskedName;
    SimManager* mAsking = nullptr;
};

// Removes the given objects first, then always removes the component at index 0, since each
// successful removal moves the next component to the front.
void RemoveEveryMember(SimManager& manager, const std::vector<SimObject*>& objects)
{
    for (SimObject* object : objects)
    {
        EXPECT_TRUE(manager.RemoveObject(object));
    }
    // A refusal ends the helper: the same component would stay at the front.
    while (ComponentInterface* component = manager.GetComponent(0))
    {
        ASSERT_TRUE(manager.RemoveComponent(component));
    }
}

// Three manager components c0 to c2 and three objects o0 to o2, held by the
// manager alone, each with an action its frame hooks run.
class World
{
public:
    // Components and objects are added in turns, c0, o0, c1 and so on; within each kind the order
    // of adding is the order of their frame calls.
    World()
    {
        for (int i = 0; i < 3; ++i)
        {
            const std::string index = std::to_string(i);
            mComponents[i] = new RecordingInterface;
            EXPECT_TRUE(mManager->AddComponent(mComponents[i], ("c" + index).c_str()));
            mObjects[i] = new RecordingObject;
            EXPECT_TRUE(mManager->AddObject(mObjects[i], ("o" + index).c_str()));
        }
    }

    // Only objects the manager still holds are passed on, so an object a test's action already
    // removed is not removed a second time; components are found by RemoveEveryMember itself.
    ~World()
    {
        std::vector<SimObject*> objects;
        for (const char* name : {"o0", "o1", "o2"})
        {
            if (SimObject* object = mManager->FindObject(name))
            {
                objects.push_back(object);
            }
        }
        RemoveEveryMember(*mManager, objects);
    }

    // Set before the first frame, while every member is alive.
    std::function<void()>& ActionOf(const std::string& name)
    {
        // A name is "c" or "o" followed by one digit, and that digit is the array index.
        const int index = name[1] - '0';
        return name[0] == 'c' ? mComponents[index]->mAction : mObjects[index]->mAction;
    }

    // Removes the named member when the manager still holds it.
    void Remove(const std::string& name)
    {
        // Objects are tried before components, and a name held as neither is ignored, so a victim
        // that is already gone is skipped without a failed expectation.
        if (SimObject* object = mManager->FindObject(name.c_str()))
        {
            EXPECT_TRUE(mManager->RemoveObject(object));
        }
        else if (ComponentInterface* component = mManager->FindComponent(name.c_str()))
        {
            EXPECT_TRUE(mManager->RemoveComponent(component));
        }
    }

    // Update then PostUpdate; the calls they made.
    std::vector<std::string> Frame()
    {
        Calls().clear();
        mManager->Update();
        mManager->PostUpdate();
        return Calls();
    }

    // The manager is public so a test can take its own smart pointer to it and run passes
    // directly.
    SmartPointer<SimManager> mManager = new SimManager;

private:
    RecordingInterface* mComponents[3] = {};
    RecordingObject* mObjects[3] = {};
};

}

TEST_F(SimManagerTest, AFrameCallsComponentsAndObjectsInTheirOrderAndPassesByFlag)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<RecordingInterface> first = new RecordingInterface;
    SmartPointer<RecordingInterface> second = new RecordingInterface;
    first->SetPassFlag(1, true);
    first->SetPassFlag(3, true);
    second->SetPassFlag(2, true);
    second->SetPassFlag(3, true);
    ASSERT_TRUE(manager->AddComponent(first, "first"));
    ASSERT_TRUE(manager->AddComponent(second, "second"));
    SmartPointer<RecordingObject> object = new RecordingObject;
    ASSERT_TRUE(manager->AddObject(object, "object"));
    SmartPointer<RecordingComponent> part = new RecordingComponent;
    ASSERT_TRUE(object->AddComponent(part, "part"));

    struct Case
    {
        const char* step;
        std::function<bool()> run;
        std::vector<std::string> calls;
    };
    // Update calls the manager components in the order they were added, then each object before
    // its own parts. PostUpdate calls an object's parts before the object, and the objects before
    // the manager components, which keep their order. A RunPassN call reaches only the components
    // whose flag N is set; the passes return nothing, so their lambdas yield true through the
    // comma operator.
    const Case cases[] = {
        {"Update", [&] { return manager->Update(); },
            {"first.OnUpdate", "second.OnUpdate", "object.Update", "part.Update"}},
        {"PostUpdate", [&] { return manager->PostUpdate(); },
            {"part.PostUpdate", "object.PostUpdate", "first.OnPostUpdate", "second.OnPostUpdate"}},
        {"RunPass1", [&] { return manager->RunPass1(), true; }, {"first.OnPass1"}},
        {"RunPass2", [&] { return manager->RunPass2(), true; }, {"second.OnPass2"}},
        {"RunPass3", [&] { return manager->RunPass3(), true; }, {"first.OnPass3", "second.OnPass3"}},
        {"RunPass4", [&] { return manager->RunPass4(), true; }, {}},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        EXPECT_TRUE(c.run()) << c.step;
        EXPECT_EQ(Calls(), c.calls) << c.step;
    }
    // The object holds the manager, so it is removed explicitly; otherwise the two would keep each
    // other alive after the test.
    RemoveEveryMember(*manager, {object});
}

TEST_F(SimManagerTest, RemovingTheFirstOfThreeComponentsShiftsTheOthersIndices)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<ComponentInterface> components[3] = {
        new ComponentInterface, new ComponentInterface, new ComponentInterface};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(manager->AddComponent(components[i], names[i]));
    }
    // Removing index 0 moves b and c down one slot; they must still be found by name, and the
    // removed component no longer reports a manager.
    ASSERT_TRUE(manager->RemoveComponent(components[0]));
    EXPECT_EQ(components[0]->GetManager(), nullptr);
    EXPECT_EQ(manager->FindComponent("a"), nullptr);
    EXPECT_EQ(manager->FindComponent("b"), components[1].Get());
    EXPECT_EQ(manager->FindComponent("c"), components[2].Get());

    ASSERT_TRUE(manager->RemoveComponent(components[2]));
    EXPECT_EQ(manager->FindComponent("b"), components[1].Get());
    // With a and c gone, b has moved to index 0.
    EXPECT_EQ(manager->GetComponent(0), components[1].Get());
    ASSERT_TRUE(manager->RemoveComponent(components[1]));
    EXPECT_EQ(manager->GetComponentQuantity(), 0);
    // A component that was already removed cannot be removed again.
    EXPECT_FALSE(manager->RemoveComponent(components[1]));
}

TEST_F(SimManagerTest, RemovingTheFirstOfThreeObjectsKeepsTheOthersFoundAndRemovable)
{
    SmartPointer<SimManager> manager = new SimManager;
    // A SimObject and a SimGameObject share the one object table, and AddObject sets the manager
    // of each of them.
    SmartPointer<SimObject> objects[3] = {new SimObject, new SimGameObject, new SimObject};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(manager->AddObject(objects[i], names[i]));
        EXPECT_EQ(objects[i]->GetManager(), manager.Get());
    }
    ASSERT_TRUE(manager->RemoveObject(objects[0]));
    EXPECT_EQ(objects[0]->GetManager(), nullptr);
    EXPECT_EQ(manager->FindObject("a"), nullptr);
    EXPECT_EQ(manager->FindObject("b"), objects[1].Get());
    EXPECT_EQ(manager->FindObject("c"), objects[2].Get());
    EXPECT_TRUE(manager->RemoveObject(objects[1]));
    EXPECT_TRUE(manager->RemoveObject(objects[2]));
    EXPECT_EQ(manager->GetObjectQuantity(), 0);
}

TEST_F(SimManagerTest, ATakenNameOrOneWithTheSameCrcRefusesTheSecondMember)
{
    // "plumless" and "buckeroo" share the CRC-32 0x4DDB0C25.
    for (const char* second : {"plumless", "buckeroo"})
    {
        SmartPointer<SimManager> manager = new SimManager;
        SmartPointer<SimObject> object = new SimObject;
        SmartPointer<SimObject> rival = new SimObject;
        ASSERT_TRUE(manager->AddObject(object, "plumless"));
        // A refused rival is never bound, so its manager stays null.
        EXPECT_FALSE(manager->AddObject(rival, second)) << second;
        EXPECT_EQ(rival->GetManager(), nullptr);
        EXPECT_EQ(manager->FindObject("plumless"), object.Get());
        EXPECT_EQ(manager->GetObjectQuantity(), 1);

        // Components have their own table, so "plumless", which an object already holds, is still
        // free for a component, and the same CRC rule applies within that table.
        SmartPointer<ComponentInterface> component = new ComponentInterface;
        SmartPointer<ComponentInterface> rivalComponent = new ComponentInterface;
        ASSERT_TRUE(manager->AddComponent(component, "plumless"));
        EXPECT_FALSE(manager->AddComponent(rivalComponent, second)) << second;
        EXPECT_EQ(rivalComponent->GetManager(), nullptr);
        EXPECT_EQ(manager->FindComponent("plumless"), component.Get());
        EXPECT_EQ(manager->GetComponentQuantity(), 1);
        RemoveEveryMember(*manager, {object});
    }
}

TEST_F(SimManagerTest, ARenamedMemberIsNotFoundUnderItsNewNameNorRemovable)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<SimObject> object = new SimObject;
    SmartPointer<ComponentInterface> component = new ComponentInterface;
    ASSERT_TRUE(manager->AddObject(object, "object"));
    ASSERT_TRUE(manager->AddComponent(component, "component"));
    object->SetName("renamed object");
    component->SetName("renamed component");

    EXPECT_EQ(manager->FindObject("renamed object"), nullptr);
    EXPECT_EQ(manager->FindComponent("renamed component"), nullptr);
    // Both removals fail and both members stay bound to the manager, because their current names
    // no longer match the keys they were stored under.
    EXPECT_FALSE(manager->RemoveObject(object));
    EXPECT_FALSE(manager->RemoveComponent(component));
    EXPECT_EQ(object->GetManager(), manager.Get());
    EXPECT_EQ(component->GetManager(), manager.Get());

    // Giving back the stored names is what lets RemoveEveryMember remove them; under the new names
    // it would fail.
    object->SetName("object");
    component->SetName("component");
    RemoveEveryMember(*manager, {object});
}

TEST_F(SimManagerTest, AComponentNamedLikeAStoredOneButNeverAddedIsNotRemovable)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<ComponentInterface> stored = new ComponentInterface;
    SmartPointer<ComponentInterface> stranger = new ComponentInterface;
    ASSERT_TRUE(manager->AddComponent(stored, "twin"));
    stranger->SetName("twin");
    // The stored entry named "twin" is a different component, so removal also requires the same
    // component and not only a matching name.
    EXPECT_FALSE(manager->RemoveComponent(stranger));
    EXPECT_EQ(manager->FindComponent("twin"), stored.Get());
    EXPECT_EQ(stored->GetManager(), manager.Get());
    EXPECT_TRUE(manager->RemoveComponent(stored));
}

TEST_F(SimManagerTest, AMemberThatRefusesTheManagerIsNotStored)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<RecordingObject> object = new RecordingObject;
    // With mAccepts false the recording member refuses the manager when it is added, so it must
    // not be stored.
    object->mAccepts = false;
    EXPECT_FALSE(manager->AddObject(object, "object"));
    EXPECT_EQ(manager->FindObject("object"), nullptr);

    SmartPointer<RecordingInterface> component = new RecordingInterface;
    component->mAccepts = false;
    EXPECT_FALSE(manager->AddComponent(component, "component"));
    EXPECT_EQ(manager->FindComponent("component"), nullptr);
    EXPECT_EQ(manager->GetComponentQuantity(), 0);
}

TEST_F(SimManagerTest, MembersAreCreatedByTypeNameOnlyOfTheirOwnKind)
{
    struct Case
    {
        const char* typeName;
        bool object;
        bool component;
    };
    // Each type name is offered to both kinds of creation. Only object types become objects and
    // only ComponentInterface becomes a manager component; the manager's own type and the
    // object-side recording component create nothing.
    const Case cases[] = {
        {"Wm3.SimObject", true, false},
        {"Wm3.SimGameObject", true, false},
        {"Wm3.ComponentInterface", false, true},
        {"Wm3.SimManager", false, false},
        {"Wm3.TestRecordingComponent", false, false},
    };
    for (const Case& c : cases)
    {
        SmartPointer<SimManager> manager = new SimManager;
        EXPECT_EQ(manager->CreateObject(c.typeName, "member"), c.object) << c.typeName;
        EXPECT_EQ(manager->CreateComponent(c.typeName, "member"), c.component) << c.typeName;
        SimObject* object = manager->FindObject("member");
        EXPECT_EQ(object != nullptr, c.object) << c.typeName;
        if (object)
        {
            // The created object keeps the exact type it was asked for, a SimGameObject when that
            // name is given.
            EXPECT_STREQ(object->GetType().GetName(), c.typeName);
            EXPECT_STREQ(object->GetName().GetText(), "member");
        }
        EXPECT_EQ(manager->FindComponent("member") != nullptr, c.component) << c.typeName;
        RemoveEveryMember(*manager, object ? std::vector<SimObject*>{object} : std::vector<SimObject*>{});
    }
}

TEST_F(SimManagerTest, FindObjectAsksTheOwnerForNamesItDoesNotHold)
{
    SmartPointer<SimManager> manager = new SimManager;
    SmartPointer<ResolvingManager> owner = new ResolvingManager;
    SmartPointer<SimObject> elsewhere = new SimObject;
    owner->mAnswer = elsewhere;
    SmartPointer<SimObject> here = new SimObject;
    ASSERT_TRUE(manager->AddObject(here, "here"));

    EXPECT_EQ(manager->FindObject("elsewhere"), nullptr) << "no owner";
    EXPECT_TRUE(manager->SetOwner(owner));
    EXPECT_EQ(manager->FindObject("here"), here.Get());
    // A name the manager holds is answered from its own table, so the owner's recorded asker is
    // still null.
    EXPECT_EQ(owner->mAsking, nullptr) << "a name held here is not asked for";
    EXPECT_EQ(manager->FindObject("elsewhere"), elsewhere.Get());
    EXPECT_EQ(owner->mAskedName, "elsewhere");
    EXPECT_EQ(owner->mAsking, manager.Get());

    SmartPointer<SimManager> plainOwner = new SimManager;
    EXPECT_TRUE(manager->SetOwner(plainOwner));
    // A plain SimManager as owner answers null for a name it does not hold.
    EXPECT_EQ(manager->FindObject("elsewhere"), nullptr);
    EXPECT_TRUE(manager->ClearOwner());
    EXPECT_EQ(manager->GetOwner(), nullptr);
    RemoveEveryMember(*manager, {here});
}

TEST_F(SimManagerTest, ManagerAndMembersKeepEachOtherAliveUntilTheMembersAreRemoved)
{
    const int before = Wm3::Object::GetLiveObjectCount();
    SimManager* manager = new SimManager;
    SmartPointer<SimManager> held = manager;
    SimGameObject* object = new SimGameObject;
    ASSERT_TRUE(manager->AddObject(object, "object"));
    ASSERT_TRUE(object->CreateComponent("Wm3.TestRecordingComponent", "part"));
    ASSERT_TRUE(manager->CreateComponent("Wm3.ComponentInterface", "component"));
    ASSERT_TRUE(manager->FindComponent("component")->AddObject(object));
    held = nullptr;
    // The four are the manager, the object, its part and the manager component; none has an
    // outside pointer left.
    EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), before + 4) << "the members hold their manager";

    // The manager is held again before teardown, so that removing its last member does not delete
    // it in the middle of RemoveEveryMember.
    held = manager;
    RemoveEveryMember(*manager, {object});
    // Only the manager is left, kept alive by held; the object, its part and the component are
    // gone.
    EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), before + 1);
    held = nullptr;
    EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), before);
}

TEST_F(SimManagerTest, AMemberRemovedDuringAFrameOutlivesItsCallAndIsNotCalledAgainWhileTheOthersRunOnce)
{
    // With no actions the frame logs twelve calls, one update hook and one post-update hook for
    // each of the six members.
    const std::vector<std::string> baseline = World().Frame();
    ASSERT_EQ(baseline.size(), 12u);
    const char* names[] = {"c0", "c1", "c2", "o0", "o1", "o2"};
    // Every actor is paired with every victim, the actor itself included, for 36 cases in all.
    for (const std::string actor : names)
    {
        for (const std::string victim : names)
        {
            World world;
            const int alive = Wm3::Object::GetLiveObjectCount();
            int aliveAfterRemoval = -1;
            world.ActionOf(actor) = [&world, &aliveAfterRemoval, victim] {
                if (aliveAfterRemoval < 0)
                {
                    world.Remove(victim);
                    aliveAfterRemoval = Wm3::Object::GetLiveObjectCount();
                }
            };
            EXPECT_EQ(world.Frame(), SimulationTest::WithoutCallsAfterRemoval(baseline, actor, {victim}))
                << actor << " removes " << victim;
            // Only a self-removal is checked mid-frame, since it is the case where the member
            // whose call is running could be deleted under it.
            if (victim == actor)
            {
                EXPECT_EQ(aliveAfterRemoval, alive) << actor << " was deleted during its own call";
            }
            // After the frame exactly the victim has been deleted.
            EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), alive - 1) << actor << " removes " << victim;
        }
    }
}

TEST_F(SimManagerTest, AManagerHeldOnlyByItsLastMemberOutlivesTheFrameInWhichTheMemberLeaves)
{
    const int before = Wm3::Object::GetLiveObjectCount();
    SimManager* manager = new SimManager;
    RecordingObject* object = new RecordingObject;
    RecordingInterface* component = new RecordingInterface;
    {
        const SmartPointer<SimManager> held = manager;
        ASSERT_TRUE(manager->AddObject(object, "object"));
        ASSERT_TRUE(manager->AddComponent(component, "component"));
    }
    std::vector<int> aliveAfterRemovals;
    // Each member removes itself during its own update hook, and by then the manager is held by
    // nothing but its members.
    component->mAction = [manager, component, &aliveAfterRemovals] {
        EXPECT_TRUE(manager->RemoveComponent(component));
        aliveAfterRemovals.push_back(Wm3::Object::GetLiveObjectCount());
    };
    object->mAction = [manager, object, &aliveAfterRemovals] {
        EXPECT_TRUE(manager->RemoveObject(object));
        aliveAfterRemovals.push_back(Wm3::Object::GetLiveObjectCount());
    };
    // The three are the manager, the object and the component, with the manager kept alive only by
    // its members.
    ASSERT_EQ(Wm3::Object::GetLiveObjectCount(), before + 3);

    EXPECT_TRUE(manager->Update());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"component.OnUpdate", "object.Update"}));
    // The component goes once its pass is over; the object and the manager live on
    // until the frame is.
    EXPECT_EQ(aliveAfterRemovals, (std::vector<int>{before + 3, before + 2}));
    // Once Update has returned, the manager and both members have all been deleted.
    EXPECT_EQ(Wm3::Object::GetLiveObjectCount(), before);
}

TEST_F(SimManagerTest, APassStartedDuringAnotherLeavesTheOuterPassItsMembers)
{
    World world;
    SmartPointer<SimManager> manager = world.mManager;
    ComponentInterface* c1 = manager->FindComponent("c1");
    c1->SetPassFlag(1, true);
    // c0 starts pass 1 from inside its update, and c1, the only component flagged for that pass,
    // removes c2 during the inner pass.
    world.ActionOf("c0") = [manager] { manager->RunPass1(); };
    // c1's action runs again in its own update; by then c2 is gone, so Remove finds nothing and
    // does nothing.
    world.ActionOf("c1") = [&world] { world.Remove("c2"); };
    Calls().clear();
    manager->Update();
    ASSERT_GE(Calls().size(), 3u);
    // The outer Update carries on with c1 after the inner pass returns, so the nested pass does
    // not change where the outer one is in its list.
    EXPECT_EQ(std::vector<std::string>(Calls().begin(), Calls().begin() + 3),
        (std::vector<std::string>{"c0.OnUpdate", "c1.OnPass1", "c1.OnUpdate"}));
    EXPECT_EQ(Calls().size(), 6u) << "c2 is not called, the three objects are";
}
