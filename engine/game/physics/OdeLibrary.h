#pragma once

namespace Wm3::Physics
{

// The rigid-body library's process-wide state. Open initializes it, with the data
// of the calling thread, the first time it is called and queues Close on Main's
// terminators, so the library is closed at exit with the rest of the engine. Every
// wrapper opens it before it makes a library object; a simulation that creates
// its worlds and spaces itself calls Open first. Main thread only.
class OdeLibrary
{
public:
    OdeLibrary() = delete;

    static void Open();
    static bool IsOpen();

private:
    static void Close();
};

}
