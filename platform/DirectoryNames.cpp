#include "platform/DirectoryNames.h"

#include "platform/Nanoseconds.h"
#include "platform/Text.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace Platform
{

namespace
{

// How long after its last change a directory must be read for the listing to see
// every later change in its stamps: a tick of the file system's clock, which is
// at most 10 ms where stamps carry fractions of a second (ext4, XFS, Btrfs, NTFS,
// exFAT), and 2 s where they do not (FAT).
constexpr std::int64_t FineStepNanoseconds = 100'000'000;
constexpr std::int64_t CoarseStepNanoseconds = 2'000'000'000;

// How long a listing that may have missed a change is trusted before it is read
// again.
constexpr std::int64_t UnsettledTrustNanoseconds = 1'000'000'000;

// Listings of more directories than this are dropped and read again when needed.
constexpr std::size_t MostListings = 256;

std::int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

std::int64_t StampStep(std::int64_t changedNanoseconds)
{
    return changedNanoseconds % 1'000'000'000 != 0 ? FineStepNanoseconds : CoarseStepNanoseconds;
}

const char* PathOf(const std::string& directory)
{
    return directory.empty() ? "." : directory.c_str();
}

// How many bytes from the start two names share.
std::size_t CommonPrefix(const std::string& a, const std::string& b)
{
    return std::size_t(std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(std::min(a.size(), b.size())), b.begin())
                           .first
        - a.begin());
}

}

void DirectoryNames::Listing::Add(const std::string& name)
{
    if (mNames.insert(name).second)
    {
        mByKey.emplace(NoCaseKey(name), name);
    }
}

void DirectoryNames::Listing::Remove(const std::string& name)
{
    if (mNames.erase(name) == 0)
    {
        return;
    }
    auto [first, last] = mByKey.equal_range(NoCaseKey(name));
    for (auto entry = first; entry != last; ++entry)
    {
        if (entry->second == name)
        {
            mByKey.erase(entry);
            return;
        }
    }
}

DirectoryNames& DirectoryNames::Instance()
{
    static DirectoryNames* names = new DirectoryNames;
    return *names;
}

bool DirectoryNames::FindNoCase(const std::string& directory, const std::string& name, std::string& found)
{
    Stamp early;
    const bool stamped = ReadStamp(directory, early);
    std::lock_guard<std::mutex> guard(mLock);
    const Listing* listing = stamped ? Trusted(early) : nullptr;
    if (!listing)
    {
        listing = Current(directory);
    }
    if (!listing)
    {
        return false;
    }
    const auto [first, last] = listing->mByKey.equal_range(NoCaseKey(name));
    const std::string* best = nullptr;
    std::size_t bestPrefix = 0;
    for (auto entry = first; entry != last; ++entry)
    {
        const std::size_t prefix = CommonPrefix(entry->second, name);
        if (!best || prefix > bestPrefix || (prefix == bestPrefix && entry->second < *best))
        {
            best = &entry->second;
            bestPrefix = prefix;
        }
    }
    if (!best)
    {
        return false;
    }
    found = *best;
    return true;
}

std::vector<std::string> DirectoryNames::FindPrefixed(const std::string& directory, const std::string& prefix)
{
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<std::string> names;
    if (const Listing* listing = Current(directory))
    {
        for (auto name = listing->mNames.lower_bound(prefix);
             name != listing->mNames.end() && name->compare(0, prefix.size(), prefix) == 0; ++name)
        {
            names.push_back(*name);
        }
    }
    return names;
}

DirectoryNames::Edit DirectoryNames::Edit::Of(const std::string& path, bool present)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return {std::string(), path, present};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1), present};
}

bool DirectoryNames::Change(std::initializer_list<Edit> edits, const std::function<bool()>& change)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Each directory's stamps just before the change: a listing true then is true
    // after it once the change's edits are applied.
    struct Touched
    {
        Stamp mBefore;
        std::vector<const Edit*> mEdits;
    };
    std::map<Identity, Touched> touched;
    for (const Edit& edit : edits)
    {
        Stamp stamp;
        if (ReadStamp(edit.mDirectory, stamp))
        {
            Touched& directory = touched[Identity(stamp.mDevice, stamp.mInode)];
            directory.mBefore = stamp;
            directory.mEdits.push_back(&edit);
        }
    }
    if (!change())
    {
        // Whatever a failed change did moves the stamps, which the next lookup sees.
        return false;
    }
    for (const auto& [identity, directory] : touched)
    {
        auto listing = mListings.find(identity);
        if (listing == mListings.end())
        {
            continue;
        }
        Stamp after;
        if (!(listing->second.mStamp == directory.mBefore)
            || !ReadStamp(directory.mEdits.front()->mDirectory, after))
        {
            mListings.erase(listing);
            continue;
        }
        for (const Edit* edit : directory.mEdits)
        {
            if (edit->mPresent)
            {
                listing->second.Add(edit->mName);
            }
            else
            {
                listing->second.Remove(edit->mName);
            }
        }
        // Another program may change the directory within the tick of this
        // change's stamp and leave the stamp as it is: the listing is read again
        // before long.
        if (!(after == listing->second.mStamp))
        {
            listing->second.mStamp = after;
            if (listing->second.mSettled)
            {
                listing->second.mSettled = false;
                listing->second.mUnsettledSince = Now();
            }
        }
    }
    return true;
}

DirectoryNames::Listing* DirectoryNames::Trusted(const Stamp& stamp)
{
    auto listing = mListings.find(Identity(stamp.mDevice, stamp.mInode));
    if (listing != mListings.end() && listing->second.mStamp == stamp
        && (listing->second.mSettled || Now() - listing->second.mUnsettledSince < UnsettledTrustNanoseconds))
    {
        return &listing->second;
    }
    return nullptr;
}

DirectoryNames::Listing* DirectoryNames::Current(const std::string& directory)
{
    Stamp stamp;
    if (!ReadStamp(directory, stamp))
    {
        return nullptr;
    }
    if (Listing* trusted = Trusted(stamp))
    {
        return trusted;
    }
    const std::int64_t now = Now();
    const Identity identity(stamp.mDevice, stamp.mInode);
    if (mListings.count(identity) == 0 && mListings.size() >= MostListings)
    {
        mListings.clear();
    }
    Listing read;
    read.mStamp = stamp;
    read.mUnsettledSince = now;
    read.mSettled = now - stamp.mChangedNanoseconds >= StampStep(stamp.mChangedNanoseconds);
    if (!ReadNames(directory, read))
    {
        mListings.erase(identity);
        return nullptr;
    }
    return &mListings.insert_or_assign(identity, std::move(read)).first->second;
}

bool DirectoryNames::ReadStamp(const std::string& directory, Stamp& stamp)
{
    struct stat status;
    if (stat(PathOf(directory), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        return false;
    }
    stamp.mDevice = status.st_dev;
    stamp.mInode = status.st_ino;
    stamp.mChangedNanoseconds = std::max(Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim));
    return true;
}

bool DirectoryNames::ReadNames(const std::string& directory, Listing& listing)
{
    DIR* entries = opendir(PathOf(directory));
    if (!entries)
    {
        return false;
    }
    while (const dirent* entry = readdir(entries))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            listing.Add(name);
        }
    }
    closedir(entries);
    return true;
}

}
