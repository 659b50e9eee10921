#include "platform/DirectoryNames.h"

#include "platform/Text.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace Platform
{

namespace
{

// A listing is kept only when the directory last changed this long before it is
// read: any later change then moves the directory's time stamps, even on file
// systems that store them in steps of two seconds.
constexpr std::int64_t StampStepNanoseconds = 2'000'000'000;

// Listings of more directories than this are dropped and read again when needed.
constexpr std::size_t MostListings = 256;

std::int64_t Nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}

DirectoryNames& DirectoryNames::Instance()
{
    static DirectoryNames* names = new DirectoryNames;
    return *names;
}

bool DirectoryNames::FindNoCase(const std::string& directory, const std::string& name, std::string& found)
{
    const std::string path = directory.empty() ? "." : directory;
    std::lock_guard<std::mutex> guard(mLock);
    Stamp stamp;
    if (!ReadStamp(path, stamp))
    {
        mListings.erase(path);
        return false;
    }
    auto listing = mListings.find(path);
    if (listing == mListings.end() || !(listing->second.mStamp == stamp))
    {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        if (Nanoseconds(now) - stamp.mChangedNanoseconds < StampStepNanoseconds)
        {
            // The directory is changing: a listing might miss the next change.
            mListings.erase(path);
            return ScanNoCase(path, name, found);
        }
        if (listing == mListings.end() && mListings.size() >= MostListings)
        {
            mListings.clear();
        }
        Listing read;
        read.mStamp = stamp;
        if (!ReadNames(path, read.mNames))
        {
            mListings.erase(path);
            return false;
        }
        listing = mListings.insert_or_assign(path, std::move(read)).first;
    }
    const auto entry = listing->second.mNames.find(NoCaseKey(name));
    if (entry == listing->second.mNames.end())
    {
        return false;
    }
    found = entry->second;
    return true;
}

bool DirectoryNames::ReadStamp(const std::string& directory, Stamp& stamp)
{
    struct stat status;
    if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        return false;
    }
    stamp.mDevice = status.st_dev;
    stamp.mInode = status.st_ino;
    stamp.mChangedNanoseconds = std::max(Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim));
    return true;
}

template <class Visit>
bool DirectoryNames::ForEachName(const std::string& directory, Visit visit)
{
    DIR* entries = opendir(directory.c_str());
    if (!entries)
    {
        return false;
    }
    while (const dirent* entry = readdir(entries))
    {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && !visit(name))
        {
            break;
        }
    }
    closedir(entries);
    return true;
}

bool DirectoryNames::ReadNames(const std::string& directory, std::unordered_map<std::u32string, std::string>& names)
{
    return ForEachName(directory, [&names](std::string_view name) {
        names.try_emplace(NoCaseKey(name), name);
        return true;
    });
}

bool DirectoryNames::ScanNoCase(const std::string& directory, const std::string& name, std::string& found)
{
    bool matched = false;
    ForEachName(directory, [&](std::string_view candidate) {
        matched = EqualsNoCase(candidate, name);
        if (matched)
        {
            found = candidate;
        }
        return !matched;
    });
    return matched;
}

}
