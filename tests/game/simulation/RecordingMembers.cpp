/*
 * Implements the shared call log and the frame hooks of the recording members. The log is a
 * function-local static, so every member in a test writes to one list, which RecordingTest clears
 * around each test.
 */
#include "simulation/RecordingMembers.h"

#include <algorithm>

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

void RecordThenAct(const Wm3::Object& member, const char* operation, const std::function<void()>& action)
{
    Record(member, operation);
    if (action)
    {
        action();
    }
}

std::vector<std::string> WithoutCallsAfterRemoval(const std::vector<std::string>& baseline, const std::string& actor,
    const std::vector<std::string>& removed)
{
    // acted turns true after the actor's first call and from then on calls of removed members are
    // dropped; the flag is set after the check, so the actor's own call stays.
    std::vector<std::string> calls;
    bool acted = false;
    for (const std::string& call : baseline)
    {
        // The member is the text before the first dot; a call with no dot is taken whole.
        const std::string member = call.substr(0, call.find('.'));
        if (!acted || std::find(removed.begin(), removed.end(), member) == removed.end())
        {
            calls.push_back(call);
        }
        acted = acted || member == actor;
    }
    return calls;
}

bool RecordingObject::Update()
{
    RecordThenAct(*this, "Update", mAction);
    return SimGameObject::Update();
}

bool RecordingObject::PostUpdate()
{
    // The base runs before the record and action here, the reverse of Update, and the result is
    // true whatever the base returns.
    SimGameObject::PostUpdate();
    RecordThenAct(*this, "PostUpdate", mAction);
    return true;
}

}
