#pragma once

#include "foundation/application/CommandLine.h"
#include "foundation/application/FrameHook.h"
#include "renderer/opengl/WglSystem.h"

namespace Wm3
{
class Application;
class WglRenderer;
}

namespace WholeScene
{

// The OpenGL application system as a player's machine has it (the hardware
// described, a keyboard attached), headless on Mesa's software renderer, with a
// window of the size for the application. Make it before anything opens GL.
class PlayerSystem
{
public:
    PlayerSystem(Wm3::Application& application, int width, int height);

    // False when the system could not be initialized.
    bool IsInitialized() const { return mInitialized; }
    // The run loop (WglSystem::Run).
    int Run();
    // Null before the run and when GL could not be had.
    Wm3::WglRenderer* GetRenderer();

private:
    class NoHook : public Wm3::FrameHook
    {
    public:
        void Tick() override {}
    };

    Wm3::CommandLine mCommandLine;
    NoHook mHook;
    Wm3::WglSystem mSystem;
    bool mInitialized = false;
};

}
