/*
 * Builds a profile's ad collection that starts with only the name.
 */
#include "foundation/advertising/AdProfileCollection.h"

namespace Wm3
{

AdProfileCollection::AdProfileCollection(const String& profileName)
    : mProfileName(profileName)
{
}

}
