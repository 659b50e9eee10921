#pragma once

#include "system/WinSystem.h"

namespace Wm3
{

class String;
class WglRenderer;

// The engine's application system with OpenGL: the Windows system completed with
// the run loop and the renderer it owns. The converter makes one only to
// initialize it, which loads no GL.
class WglSystem : public WinSystem
{
public:
    WglSystem() = default;
    // Deletes the renderer, then destroys the window.
    ~WglSystem() override;

    // Fullscreen switch, window, texture manager, renderer and the configuration
    // check, then the application's start and the message loop until WM_QUIT.
    // Answers -1 when no window can be made, 1 when the configuration check fails
    // (after telling the user), else 0.
    int Run(int argument) override;
    // Null before the run loop made the renderer and after a failed check.
    Renderer* GetRenderer() override;
    // Whether the renderer's context can draw the game; the report lists the
    // problems first, then what was found.
    virtual bool CheckConfiguration(String& report);

private:
    // Turns the display to the configured fullscreen mode; on failure the window
    // is made for windowed mode.
    void SwitchToFullscreen();
    // Tells the user why the check failed, then closes the window and drops the
    // renderer and the input manager.
    void RefuseConfiguration(const String& report);
    // The message loop until WM_QUIT, with the idle step whenever the queue is
    // empty.
    void RunMessageLoop();

    WglRenderer* mRenderer = nullptr;
    // The frame timer's slots handed out so far.
    int mLapSlots = 0;
};

}
