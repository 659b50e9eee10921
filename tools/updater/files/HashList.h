#pragma once

#include "foundation/core/String.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Updater
{

// One file of a hash list: its hash text, its name relative to the listed
// directory ('/' between folders), a flag (for a release: the file changed since
// the previous one), its size and an extra text.
struct HashListEntry
{
    std::string mHash;
    Wm3::String mName;
    bool mFlag = false;
    std::uint32_t mSize = 0;
    Wm3::String mExtra;
};

// Files in the order they were added, unique by name (exact comparison).
class HashList
{
public:
    // Appends the entry, its flag set when flag is set and excluded is not, unless
    // the name is listed already; answers whether it was added.
    bool Add(const Wm3::String& name, const std::string& hash, bool flag, std::uint32_t size, bool excluded);
    bool Contains(const Wm3::String& name) const;

    const std::vector<HashListEntry>& GetEntries() const { return mEntries; }

private:
    std::vector<HashListEntry> mEntries;
    std::unordered_set<std::string> mNames;
};

}
