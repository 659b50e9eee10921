#pragma once

namespace Wm3
{

class Renderer;

// The application's ad manager as the run loop sees it: the loop hands it the
// renderer once the window is shown, before the application starts. The game
// implements it; the engine below the game only calls it.
class AdRendererReceiver
{
public:
    virtual ~AdRendererReceiver() = default;

    // The renderer the ads are shown with, not owned; null when it goes away.
    virtual void SetRenderer(Renderer* renderer) = 0;
};

}
