#pragma once

#include "system/WinSystem.h"

namespace Wm3
{

// The engine's application system with OpenGL: the Windows system completed with
// the run loop and the renderer. This build has no OpenGL renderer yet, so the
// system serves only what needs no window: the converter makes one to initialize
// it, which makes its search path the one the image side resolves names through.
class WglSystem : public WinSystem
{
public:
    WglSystem() = default;

    // The run loop needs the OpenGL renderer, which this build does not have: logs
    // that and answers -1, as when no window can be created.
    int Run(int argument) override;
    // Null: no renderer exists before the run loop makes one.
    Renderer* GetRenderer() override { return nullptr; }
};

}
