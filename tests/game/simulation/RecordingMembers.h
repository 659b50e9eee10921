#pragma once

#include "game/simulation/Component.h"
#include "game/simulation/ComponentInterface.h"
#include "game/simulation/SimGameObject.h"
#include "game/simulation/SimManager.h"

#include "GameTest.h"

#include <functional>
#include <string>
#include <vector>

// Members of a simulated world that write each call they receive as
// "<name>.<operation>" into one shared list; a member's frame hooks then run its
// action, when it has one.
namespace SimulationTest
{

std::vector<std::string>& Calls();
// Appends "<member's name>.<operation>".
void Record(const Wm3::Object& member, const char* operation);
// Records the call, then runs the action when there is one.
void RecordThenAct(const Wm3::Object& member, const char* operation, const std::function<void()>& action);
// The calls of a frame in which the actor removed members at its first call: the
// baseline (the same frame without removals) less every call of a removed member
// after that point.
std::vector<std::string> WithoutCallsAfterRemoval(const std::vector<std::string>& baseline, const std::string& actor,
    const std::vector<std::string>& removed);

// Starts and ends each test with an empty call list.
class RecordingTest : public GameTest::ClassesTest
{
protected:
    void SetUp() override
    {
        ClassesTest::SetUp();
        Calls().clear();
    }
    void TearDown() override { Calls().clear(); }
};

class RecordingComponent : public Wm3::Component
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void Update() override { RecordThenAct(*this, "Update", mAction); }
    void PostUpdate() override { RecordThenAct(*this, "PostUpdate", mAction); }
    bool Attach(Wm3::SimGameObject*) override
    {
        Record(*this, "Attach");
        return mAccepts;
    }
    void Detach() override { Record(*this, "Detach"); }

    bool mAccepts = true;
    std::function<void()> mAction;
};
WM3_REGISTER_CLASS(RecordingComponent);

class RecordingInterface : public Wm3::ComponentInterface
{
public:
    bool SetManager(Wm3::SimManager* manager) override
    {
        return mAccepts && ComponentInterface::SetManager(manager);
    }
    void OnUpdate() override { RecordThenAct(*this, "OnUpdate", mAction); }
    void OnPostUpdate() override { RecordThenAct(*this, "OnPostUpdate", mAction); }
    void OnPass1() override { RecordThenAct(*this, "OnPass1", mAction); }
    void OnPass2() override { RecordThenAct(*this, "OnPass2", mAction); }
    void OnPass3() override { RecordThenAct(*this, "OnPass3", mAction); }
    void OnPass4() override { RecordThenAct(*this, "OnPass4", mAction); }

    bool mAccepts = true;
    std::function<void()> mAction;
};

// Acts between recording its call and updating its components, so an object that
// removes itself still works on itself afterwards.
class RecordingObject : public Wm3::SimGameObject
{
public:
    bool Update() override;
    bool PostUpdate() override;
    bool SetManager(Wm3::SimManager* manager) override
    {
        return mAccepts && SimGameObject::SetManager(manager);
    }

    bool mAccepts = true;
    std::function<void()> mAction;
};

}
