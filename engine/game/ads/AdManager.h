#pragma once

#include "foundation/advertising/AdRendererReceiver.h"
#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

class AdProfileCollection;
class AdTarget;
struct AdRendererEntry;

// The application's manager of ad profiles and of the targets registered for ads:
// one collection per profile seen, handed to the targets. Of it the engine holds
// the renderer hand-over that the run loop calls: finding or creating the current
// profile's collection, applying it to the registered targets, and removing
// registrations. How the application fills the collections and what its targets
// do with one are the application's.
class AdManager : public AdRendererReceiver
{
public:
    AdManager();
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;
    // Deletes every registration's target and renderer entry, and the collections.
    ~AdManager() override;

    // Stores the renderer; null removes every registration as well.
    void SetRenderer(Renderer* renderer) override;
    Renderer* GetRenderer() const { return mRenderer; }

    // For each registration whose target is shown with the renderer (each one
    // when the renderer is null): applies the profile, deletes the target and its
    // renderer entry, and moves the last registration into the freed place, where
    // it is examined next. Inside ApplyProfile (a target's TakeCollection) the
    // targets are deleted once the outermost ApplyProfile has ended.
    void RemoveRegistrations(Renderer* renderer);
    // Hands the current profile's collection, created when missing, with flag 1
    // to every target shown with the renderer (every target when the renderer is
    // null, and then to the default target as well). A target may edit the
    // registrations as it takes the collection: the targets registered when the
    // walk began are handed it while they are still registered; one registered
    // meanwhile waits for the next walk.
    void ApplyProfile(Renderer* renderer);
    // The first collection whose profile name equals the name exactly, or null.
    AdProfileCollection* FindCollection(const String& name) const;
    // Appends a new, empty collection of the profile and answers it; logs
    // "AdManager: creating empty collection for profile %s" on "vurogeneral" at
    // info level.
    AdProfileCollection* CreateCollection(const String& name);

    // The application's side.
    void SetProfileName(const String& name) { mProfileName = name; }
    const String& GetProfileName() const { return mProfileName; }
    // The target that receives the collection when no renderer is given; the
    // application's, not owned, may be null.
    void SetDefaultTarget(AdTarget* target) { mDefaultTarget = target; }
    // Takes the target over in a new registration with a renderer entry of its
    // own; nothing for null.
    void AddRegistration(AdTarget* target);
    int GetRegistrationQuantity() const { return mRegistrations.GetQuantity(); }
    AdTarget* GetRegisteredTarget(int i) const { return mRegistrations[i].mTarget; }

private:
    // Both owned.
    struct Registration
    {
        AdTarget* mTarget = nullptr;
        AdRendererEntry* mRendererEntry = nullptr;
    };

    static bool ShownWith(const Registration& registration, Renderer* renderer);
    bool IsRegistered(const AdTarget* target) const;
    // Takes the registration out of the array (the last one moves into its place)
    // and deletes it, or keeps it for deletion while a walk runs.
    void RemoveRegistrationAt(int i);
    static void Delete(const Registration& registration);

    Renderer* mRenderer = nullptr;
    AdTarget* mDefaultTarget = nullptr;
    Array<Registration> mRegistrations;
    // The walks of ApplyProfile in progress: how deep, their targets (each walk's
    // above its caller's), and the registrations removed meanwhile.
    int mWalkDepth = 0;
    Array<AdTarget*> mWalkTargets;
    Array<Registration> mRemovedDuringWalk;
    // Owned, one per profile seen.
    Array<AdProfileCollection*> mCollections;
    String mProfileName;
};

}
