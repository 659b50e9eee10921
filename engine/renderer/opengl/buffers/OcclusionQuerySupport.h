#pragma once

namespace Wm3
{

// Whether the process's occlusion queries work, shared by every device buffer
// class: a wait for a query's result that lasts past WAIT_LIMIT seconds finds
// them unsupported, and from then on every result is refused without asking the
// device. Waits are measured by System::GetTime unless a test sets its own clock.
class OcclusionQuerySupport
{
public:
    using Clock = double (*)();

    static constexpr double WAIT_LIMIT = 5.0;

    static bool IsSupported();
    static void SetUnsupported();
    // Calls poll until it answers true; false, without calling it again, once the
    // limit has passed.
    template <class Poll>
    static bool WaitFor(Poll poll);

    // Null brings System::GetTime back.
    static void SetClock(Clock clock);
    // For tests: queries supported again, measured by System::GetTime.
    static void Reset();

private:
    static double Now();
};

template <class Poll>
bool OcclusionQuerySupport::WaitFor(Poll poll)
{
    const double start = Now();
    while (!poll())
    {
        if (Now() - start > WAIT_LIMIT)
        {
            return false;
        }
    }
    return true;
}

}
