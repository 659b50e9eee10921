#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

// One advertising profile's collection of ads, which the game's advertising
// manager keeps per profile it has seen (its AdManager::ProfileCollection). The
// manager fills the ads; what they point to is its business.
class AdProfileCollection
{
public:
    // An empty collection of the profile: no ads, growth step 1.
    explicit AdProfileCollection(const String& profileName);

    // A copy of the profile's name: the manager finds a profile's collection by
    // comparing it with the wanted name (String::Equals).
    String GetProfileName() const { return mProfileName; }
    Array<void*>& GetAds() { return mAds; }

private:
    String mProfileName;
    Array<void*> mAds;
};

}
