#include "game/ads/AdManager.h"

#include "foundation/advertising/AdProfileCollection.h"
#include "foundation/advertising/AdRendererEntry.h"
#include "foundation/logging/LogChannel.h"
#include "game/ads/AdTarget.h"
#include "game/ads/VuroGeneralLog.h"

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
        delete mRegistrations[i].mTarget;
        delete mRegistrations[i].mRendererEntry;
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

void AdManager::RemoveRegistrations(Renderer* renderer)
{
    int i = 0;
    while (i < mRegistrations.GetQuantity())
    {
        if (!ShownWith(mRegistrations[i], renderer))
        {
            ++i;
            continue;
        }
        ApplyProfile(renderer);
        Registration& freed = mRegistrations[i];
        delete freed.mTarget;
        delete freed.mRendererEntry;
        const int last = mRegistrations.GetQuantity() - 1;
        freed = mRegistrations[last];
        mRegistrations[last] = Registration();
        mRegistrations.SetQuantity(last);
    }
}

void AdManager::ApplyProfile(Renderer* renderer)
{
    AdProfileCollection* collection = FindCollection(mProfileName);
    if (!collection)
    {
        collection = CreateCollection(mProfileName);
    }
    for (int i = 0; i < mRegistrations.GetQuantity(); ++i)
    {
        if (ShownWith(mRegistrations[i], renderer))
        {
            mRegistrations[i].mTarget->TakeCollection(collection, 1);
        }
    }
    if (!renderer && mDefaultTarget)
    {
        mDefaultTarget->TakeCollection(collection, 1);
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
        mRegistrations.Append(Registration{target, new AdRendererEntry});
    }
}

}
