#pragma once

namespace Wm3
{

class AdProfileCollection;
class Renderer;

// An object of the application's that shows ads with one renderer and is
// registered with the ad manager, which owns it from then on and deletes it with
// its registration.
class AdTarget
{
public:
    // The renderer the target is shown with, not owned.
    explicit AdTarget(Renderer* renderer);
    AdTarget(const AdTarget&) = delete;
    AdTarget& operator=(const AdTarget&) = delete;
    virtual ~AdTarget();

    Renderer* GetRenderer() const { return mRenderer; }

    // Receives the current profile's collection, which the manager keeps; the
    // manager hands it over with flag 1.
    virtual void TakeCollection(AdProfileCollection* collection, int flag) = 0;

private:
    Renderer* mRenderer;
};

}
