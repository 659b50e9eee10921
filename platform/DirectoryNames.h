#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Platform
{

// The entries of directories searched for a name ignoring case, kept while a
// directory is unchanged, so that a folder of thousands of files is read once
// rather than once for every name missing from it. Safe to use from any thread.
class DirectoryNames
{
public:
    static DirectoryNames& Instance();

    // The first entry of the directory, in listing order, whose name equals the name
    // ignoring case; false when there is none or the directory cannot be read.
    bool FindNoCase(const std::string& directory, const std::string& name, std::string& found);

private:
    // Who the directory is and when it last changed, as stat tells it.
    struct Stamp
    {
        std::uint64_t mDevice = 0;
        std::uint64_t mInode = 0;
        std::int64_t mChangedNanoseconds = 0;

        bool operator==(const Stamp&) const = default;
    };

    struct Listing
    {
        Stamp mStamp;
        // Each name under its NoCaseKey; the first in listing order where keys meet.
        std::unordered_map<std::u32string, std::string> mNames;
    };

    static bool ReadStamp(const std::string& directory, Stamp& stamp);
    // Calls visit with each entry's name in listing order while it answers true;
    // false when the directory cannot be read.
    template <class Visit>
    static bool ForEachName(const std::string& directory, Visit visit);
    static bool ReadNames(const std::string& directory, std::unordered_map<std::u32string, std::string>& names);
    static bool ScanNoCase(const std::string& directory, const std::string& name, std::string& found);

    std::mutex mLock;
    std::unordered_map<std::string, Listing> mListings;
};

}
