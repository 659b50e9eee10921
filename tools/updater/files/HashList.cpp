/*
 * Adds entries uniquely by name, using a set of names beside the ordered entries.
 */
#include "updater/files/HashList.h"

namespace Updater
{

bool HashList::Add(const Wm3::String& name, const std::string& hash, bool flag, std::uint32_t size, bool excluded)
{
    // The set insert both checks and records the name, so a duplicate changes nothing.
    if (!mNames.insert(name.GetText()).second)
    {
        return false;
    }
    mEntries.push_back({hash, name, flag && !excluded, size, Wm3::String()});
    return true;
}

bool HashList::Contains(const Wm3::String& name) const
{
    return mNames.count(name.GetText()) != 0;
}

}
