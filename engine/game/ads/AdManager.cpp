/*
 * Owns ad targets paired with renderer entries in an unordered array, plus one collection per
 * profile name. ApplyProfile hands the current profile's collection to the matching targets. A
 * target may add or remove registrations while it takes the collection, so removals during a walk
 * are parked in mRemovedDuringWalk and deleted only when the outermost walk ends.
 * RemoveRegistrations applies the profile before it removes each matching registration.
 */
#include "game/ads/AdManager.h"

#include "foundation/advertising/AdProfileCollection.h"
#include "foundation/advertising/AdRendererEntry.h"
#include "foundation/logging/LogChannel.h"
#include "game/ads/AdTarget.h"
#include "game/ads/VuroGeneralLog.h"

#include <utility>

namespace Wm3
{

AdManager::AdManager()
    : mRegistrations(0, 1),
      mCollections(0, 1)
{
}

AdManager::~AdManager()
{
    for (int i = 0; i < mRegistrations.GetQuantity(); ++i)
    {
        Delete(mRegistrations[i]);
    }
    for (int i = 0; i < mCollections.GetQuantity(); ++i)
    {
        delete mCollections[i];
    }
}

void AdManager::SetRenderer(Renderer* renderer)
{
    mRenderer = renderer;
    if (!renderer)
    {
        RemoveRegistrations(nullptr);
    }
}

bool AdManager::ShownWith(const Registration& registration, Renderer* renderer)
{
    return !renderer || registration.mTarget->GetRenderer() == renderer;
}

void AdManager::Delete(const Registration& registration)
{
    delete registration.mTarget;
    delete registration.mRendererEntry;
}

bool AdManager::IsRegistered(const AdTarget* target) const
{
    for (int i = 0; i < mRegistrations.GetQuantity(); ++i)
    {
        if (mRegistrations[i].mTarget == target)
        {
            return true;
        }
    }
    return false;
}

void AdManager::RemoveRegistrationAt(int i)
{
    const Registration removed = mRegistrations[i];
    const int last = mRegistrations.GetQuantity() - 1;
    // Removal by swapping with the last: removing index 1 of 4 moves index 3 into place 1 and
    // shrinks the array to 3, so order is not kept; the vacated last slot is cleared first.
    mRegistrations[i] = mRegistrations[last];
    mRegistrations[last] = Registration();
    mRegistrations.SetQuantity(last);
    // A running walk may still hold the target in mWalkTargets, so deleting it now would leave a
    // dangling pointer there.
    if (mWalkDepth > 0)
    {
        mRemovedDuringWalk.Append(removed);
    }
    else
    {
        Delete(removed);
    }
}

void AdManager::RemoveRegistrations(Renderer* renderer)
{
    int i = 0;
    // i advances only when the registration there stays; after a removal, the one moved into place
    // i is checked on the next turn.
    while (i < mRegistrations.GetQuantity())
    {
        if (!ShownWith(mRegistrations[i], renderer))
        {
            ++i;
            continue;
        }
        ApplyProfile(renderer);
        // The targets may have edited the registrations: the place is looked at again.
        if (i < mRegistrations.GetQuantity() && ShownWith(mRegistrations[i], renderer))
        {
            RemoveRegistrationAt(i);
        }
    }
}

void AdManager::ApplyProfile(Renderer* renderer)
{
    AdProfileCollection* collection = FindCollection(mProfileName);
    if (!collection)
    {
        collection = CreateCollection(mProfileName);
    }
    // A nested walk appends above the outer walk's targets and truncates back to first, which
    // leaves the outer list intact.
    const int first = mWalkTargets.GetQuantity();
    for (int i = 0; i < mRegistrations.GetQuantity(); ++i)
    {
        if (ShownWith(mRegistrations[i], renderer))
        {
            mWalkTargets.Append(mRegistrations[i].mTarget);
        }
    }
    ++mWalkDepth;
    for (int i = first; i < mWalkTargets.GetQuantity(); ++i)
    {
        // A target removed by one before it is not handed the collection; it is
        // deleted only after the walk.
        if (IsRegistered(mWalkTargets[i]))
        {
            mWalkTargets[i]->TakeCollection(collection, 1);
        }
    }
    --mWalkDepth;
    mWalkTargets.SetQuantity(first);
    // The default target is handed the collection after mWalkDepth is decremented, so at the
    // outermost level any removals it makes are deleted at once.
    if (!renderer && mDefaultTarget)
    {
        mDefaultTarget->TakeCollection(collection, 1);
    }
    if (mWalkDepth == 0)
    {
        // In the order they were removed; a target's end that removes more
        // registrations leaves them for the next turn.
        while (mRemovedDuringWalk.GetQuantity() > 0)
        {
            const Array<Registration> removed(std::move(mRemovedDuringWalk));
            for (int i = 0; i < removed.GetQuantity(); ++i)
            {
                Delete(removed[i]);
            }
        }
    }
}

AdProfileCollection* AdManager::FindCollection(const String& name) const
{
    for (int i = 0; i < mCollections.GetQuantity(); ++i)
    {
        if (mCollections[i]->GetProfileName() == name)
        {
            return mCollections[i];
        }
    }
    return nullptr;
}

AdProfileCollection* AdManager::CreateCollection(const String& name)
{
    VuroGeneralLog().Info("AdManager: creating empty collection for profile %s", name.GetText());
    auto* collection = new AdProfileCollection(name);
    mCollections.Append(collection);
    return collection;
}

void AdManager::AddRegistration(AdTarget* target)
{
    if (target)
    {
        // Every registration gets a fresh renderer entry, which the manager deletes together with
        // the target.
        mRegistrations.Append(Registration{target, new AdRendererEntry});
    }
}

}
