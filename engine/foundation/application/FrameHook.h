#pragma once

namespace Wm3
{

// What the run loop calls at the start of every idle step; the object is the
// game's, handed to System::Initialize.
class FrameHook
{
public:
    virtual ~FrameHook() = default;

    virtual void Tick() = 0;
};

}
