#pragma once

#include "game/simulation/Component.h"
#include "game/simulation/ComponentInterface.h"
#include "game/simulation/SimGameObject.h"
#include "game/simulation/SimManager.h"

#include "GameTest.h"

#include <string>
#include <vector>

// Members of a simulated world that write each call they receive as
// "<name>.<operation>" into one shared list.
namespace SimulationTest
{

std::vector<std::string>& Calls();
// Appends "<member's name>.<operation>".
void Record(const Wm3::Object& member, const char* operation);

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
    void Update() override { Record(*this, "Update"); }
    void PostUpdate() override { Record(*this, "PostUpdate"); }
    bool Attach(Wm3::SimGameObject*) override
    {
        Record(*this, "Attach");
        return mAccepts;
    }
    void Detach() override { Record(*this, "Detach"); }

    bool mAccepts = true;
};
WM3_REGISTER_CLASS(RecordingComponent);

class RecordingInterface : public Wm3::ComponentInterface
{
public:
    bool SetManager(Wm3::SimManager* manager) override
    {
        return mAccepts && ComponentInterface::SetManager(manager);
    }
    void OnUpdate() override { Record(*this, "OnUpdate"); }
    void OnPostUpdate() override { Record(*this, "OnPostUpdate"); }
    void OnPass1() override { Record(*this, "OnPass1"); }
    void OnPass2() override { Record(*this, "OnPass2"); }
    void OnPass3() override { Record(*this, "OnPass3"); }
    void OnPass4() override { Record(*this, "OnPass4"); }

    bool mAccepts = true;
};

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
};

}
