#pragma once

namespace Wm3
{

// The application's current time in seconds, which input changes are stamped and
// applied by. Without a system or an application object the engine's own clock
// (System::GetTime) stands in, so input keeps its order in any program.
double GetApplicationTime();

}
