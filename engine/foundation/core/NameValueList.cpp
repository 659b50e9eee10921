/*
 * Answers lookups over the alternating name/value entries: Find lowers the wanted name once, then
 * lowers and tests every second entry from start, and GetValue and HasValue build on it.
 */
#include "foundation/core/NameValueList.h"

namespace Wm3
{

int NameValueList::Find(const String& name, int start) const
{
    const String wanted = name.ToLower();
    for (int position = start; position < mEntries.GetQuantity(); position += 2)
    {
        if (mEntries[position].ToLower() == wanted)
        {
            return position;
        }
    }
    return -1;
}

String NameValueList::GetValue(const String& name) const
{
    int position = Find(name, 0);
    return position < 0 ? String() : mEntries[position + 1];
}

bool NameValueList::HasValue(const String& name, const String& value) const
{
    if (&value == &String::Null())
    {
        return Find(name, 0) >= 0;
    }
    // Each later search resumes two past the last match, so only name positions are tested.
    for (int position = Find(name, 0); position >= 0; position = Find(name, position + 2))
    {
        if (mEntries[position + 1] == value)
        {
            return true;
        }
    }
    return false;
}

}
