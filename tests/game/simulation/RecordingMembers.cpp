#include "simulation/RecordingMembers.h"

namespace SimulationTest
{

WM3_IMPLEMENT_RTTI(RecordingComponent, Wm3::Component, "Wm3.TestRecordingComponent");
WM3_IMPLEMENT_FACTORY(RecordingComponent);

std::vector<std::string>& Calls()
{
    static std::vector<std::string> sCalls;
    return sCalls;
}

void Record(const Wm3::Object& member, const char* operation)
{
    Calls().push_back(std::string(member.GetName().GetText()) + "." + operation);
}

bool RecordingObject::Update()
{
    Record(*this, "Update");
    return SimGameObject::Update();
}

bool RecordingObject::PostUpdate()
{
    SimGameObject::PostUpdate();
    Record(*this, "PostUpdate");
    return true;
}

}
