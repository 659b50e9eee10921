#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

// Settings as alternating names and values: entry 2k is a name, entry 2k + 1 its
// value. Names match case-insensitively and may repeat; nothing enforces an even
// count.
class NameValueList
{
public:
    Array<String>& GetEntries() { return mEntries; }
    const Array<String>& GetEntries() const { return mEntries; }

    // The first position start, start + 2, ... whose entry equals the name ignoring
    // case; -1 when none.
    int Find(const String& name, int start) const;
    // The entry after the first occurrence of the name (the name itself when it is
    // the last entry); empty when the name is absent.
    String GetValue(const String& name) const;
    // With String::Null() as the value: whether the name occurs. Otherwise whether
    // any occurrence is followed by exactly that value.
    bool HasValue(const String& name, const String& value) const;

private:
    Array<String> mEntries;
};

}
