#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform
{

// The entries of directories searched for a name ignoring case, kept between
// lookups so that a folder of thousands of files is not read again for every name
// missing from it. Safe to use from any thread.
//
// A listing is true for the directory's time stamps when it was read. It is kept
// while they stay the same, and read again when they move. A listing read while
// the directory was still changing may miss a change made in the same tick of the
// file system's clock, which leaves the stamps as they were: such a listing is
// trusted for a short while only, then read again. This process's own changes
// (Change) are applied to the listing rather than throwing it away. A lookup
// reads the directory's stamps before it takes the lock, so that lookups on
// several threads do not wait for each other's system calls; it answers for the
// directory as it was then.
class DirectoryNames
{
public:
    static DirectoryNames& Instance();

    // The entry of the directory whose name equals the name ignoring case. Where
    // several do (a case-sensitive file system), the one that agrees with the name
    // as written over the longest run from its start, then the first in byte
    // order: "Stone.jpg" finds "Stone.JPG" before "stone.jpg". False when none
    // does or the directory cannot be read.
    bool FindNoCase(const std::string& directory, const std::string& name, std::string& found);
    // The entries whose names begin with the prefix, in byte order.
    std::vector<std::string> FindPrefixed(const std::string& directory, const std::string& prefix);

    // One entry that a change of this process makes or removes.
    struct Edit
    {
        std::string mDirectory;
        std::string mName;
        bool mPresent = false;

        // The entry a path names: its directory with the closing '/' ("" for a
        // bare name), and the name after it.
        static Edit Of(const std::string& path, bool present);
    };
    // Runs the change (answering whether it succeeded) and applies its edits to
    // the listings it touches, when nothing else changed their directories
    // meanwhile. Answers the change's result.
    bool Change(std::initializer_list<Edit> edits, const std::function<bool()>& change);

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
        // True for the stamps, and no change can hide from them: the directory was
        // read long enough after its last change, and has not changed since.
        bool mSettled = false;
        // When the listing stopped being settled (or was read unsettled).
        std::int64_t mUnsettledSince = 0;
        std::set<std::string> mNames;
        // Each name under its NoCaseKey.
        std::unordered_multimap<std::u32string, std::string> mByKey;

        void Add(const std::string& name);
        void Remove(const std::string& name);
    };

    using Identity = std::pair<std::uint64_t, std::uint64_t>;

    static bool ReadStamp(const std::string& directory, Stamp& stamp);
    static bool ReadNames(const std::string& directory, Listing& listing);
    // The listing read for the directory of these stamps while they are trusted;
    // null otherwise. Under mLock.
    Listing* Trusted(const Stamp& stamp);
    // The directory's listing, true now; null when it cannot be read. Under mLock.
    Listing* Current(const std::string& directory);

    std::mutex mLock;
    std::map<Identity, Listing> mListings;
};

}
