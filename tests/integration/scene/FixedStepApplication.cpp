/*
 * Runs one fixed-step frame per Update call: it draws through the derived Frame at time frame x
 * STEP, shows the back buffer and asks the system to quit after the last frame.
 */
#include "FixedStepApplication.h"

#include "foundation/application/System.h"
#include "scene/renderer/Renderer.h"

namespace WholeScene
{

FixedStepApplication::FixedStepApplication(int frames) : mFrames(frames)
{
}

void FixedStepApplication::Update(double)
{
    // Further Update calls after the last frame draw nothing.
    if (mFrame == mFrames)
    {
        return;
    }
    ++mFrame;
    Wm3::System* system = Wm3::System::GetSingleton();
    Wm3::Renderer& renderer = *system->GetRenderer();
    Frame(renderer, mFrame, mFrame * STEP);
    renderer.DisplayBackBuffer();
    if (mFrame == mFrames)
    {
        system->Quit();
    }
}

}
