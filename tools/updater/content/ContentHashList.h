#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"

#include <vector>

namespace Updater
{

// A file the content service lists: its local name (an installation name: relative,
// no "..", '/' between steps), where to download it and the MD5 text of its plain
// contents.
struct ContentEntry
{
    Wm3::String mName;
    Wm3::String mUrl;
    Wm3::String mHash;
};

// The content service's list of the files a content directory should hold, and
// which of them are missing or wrong in a directory.
//
// The reply text is lines separated by "\r" (a line feed at the start of a line is
// skipped), each "MD5 address": the address begins "http://" or "https://" and
// the file's name is its last step. A name ending in ".xml" is stored as
// "banners.xml"; any other must be the MD5 text followed by an extension. A name
// already listed keeps its first entry. A list reads at most MaxEntries lines,
// entries or not; the lines after that are ignored.
class ContentHashList
{
public:
    // Files are read below the base directory and scrambled by their path below
    // the target directory (the base when empty); a '/' is added to each.
    ContentHashList(const Wm3::String& baseDirectory, const Wm3::String& targetDirectory);

    // Adds every acceptable line of the reply; each other line goes to the updater
    // log as "Parsing Error: " + the line, and a list cut at MaxEntries lines says
    // so in one more.
    bool Parse(const Wm3::String& reply);
    void Add(const ContentEntry& entry);
    // Empties the list and adds copies of the entries.
    void SetEntries(const std::vector<const ContentEntry*>& entries);
    // Checks every file's MD5 (over its plain form) against its entry; true when
    // all match. A missing file is wrong.
    bool Verify();
    // The entries found wrong by the last check, in the order found; valid while
    // the list is unchanged.
    std::vector<const ContentEntry*> GetWrongEntries() const;
    // Every entry in table order; valid while the list is unchanged.
    std::vector<const ContentEntry*> GetEntries();

    const Wm3::String& GetBaseDirectory() const { return mBaseDirectory; }
    const Wm3::String& GetTargetDirectory() const { return mTargetDirectory; }
    int GetQuantity() const { return mEntries.GetQuantity(); }
    const ContentEntry* Find(const Wm3::String& name) const { return mEntries.Find(name); }
    const Wm3::Array<Wm3::String>& GetWrongNames() const { return mWrongNames; }

    static constexpr const char* BannerName = "banners.xml";
    static constexpr int MaxEntries = 4096;

private:
    // The entry of one reply line; false when the line is not acceptable.
    static bool ParseLine(const Wm3::String& line, ContentEntry& entry);

    Wm3::String mBaseDirectory;
    Wm3::String mTargetDirectory;
    Wm3::HashTable<Wm3::String, ContentEntry> mEntries{128};
    Wm3::Array<Wm3::String> mWrongNames{0, 1};
};

}
