/*
 * Turns the content service's reply into a table of entries keyed by local name, and checks a
 * directory against it. Parse cuts the reply into lines, ParseLine turns each into an entry and
 * Add stores it. Verify then hashes every listed file and records the mismatching names, which
 * GetWrongEntries looks up again as entries.
 */
#include "updater/content/ContentHashList.h"

#include "updater/files/FileHashing.h"
#include "updater/files/InstallName.h"
#include "updater/logging/UpdaterLog.h"

#include <string>

namespace Updater
{

namespace
{

// An empty directory stays empty, so names are then used as they stand; "data" becomes "data/",
// and "data/" is kept.
Wm3::String AsDirectory(const Wm3::String& directory)
{
    if (directory.IsEmpty() || directory[directory.GetLength() - 1] == '/')
    {
        return directory;
    }
    return directory + "/";
}

}

ContentHashList::ContentHashList(const Wm3::String& baseDirectory, const Wm3::String& targetDirectory)
    : mBaseDirectory(AsDirectory(baseDirectory)),
      mTargetDirectory(targetDirectory.IsEmpty() ? mBaseDirectory : AsDirectory(targetDirectory))
{
}

bool ContentHashList::ParseLine(const Wm3::String& line, ContentEntry& entry)
{
    const int blank = line.FindChar(' ');
    if (blank < 0)
    {
        return false;
    }
    const Wm3::String hash = line.GetSubstring(0, blank - 1);
    const Wm3::String url = line.GetSubstringFrom(blank + 1);
    if (!url.StartsWithNoCase("http://") && !url.StartsWithNoCase("https://"))
    {
        return false;
    }
    const int slash = url.FindLastChar('/');
    const Wm3::String name = slash > 0 ? url.GetSubstringFrom(slash + 1) : Wm3::String();
    if (name.EndsWithNoCase(".xml"))
    {
        entry = ContentEntry{BannerName, url, hash};
        return true;
    }
    const int dot = name.FindLastChar('.');
    // For "ab12.bin" the dot is at 4, and "ab12" must equal the hash, ignoring case; a name
    // without a dot or starting with one is refused.
    if (dot <= 0 || !name.GetSubstring(0, dot - 1).EqualsNoCase(hash))
    {
        return false;
    }
    // The name chooses where the file is written: it must stay in the directory.
    Wm3::String normalized;
    if (!NormalizeInstallName(name, normalized))
    {
        return false;
    }
    entry = ContentEntry{normalized, url, hash};
    return true;
}

bool ContentHashList::Parse(const Wm3::String& reply)
{
    int start = 0;
    int lines = 0;
    while (start < reply.GetLength())
    {
        int end = reply.FindChar('\r', start);
        const bool last = end < 0;
        end = last ? reply.GetLength() : end;
        // A line feed right after the previous '\r' is skipped, so "\r\n" endings read like "\r".
        if (start < end && reply[start] == '\n')
        {
            ++start;
        }
        const Wm3::String line = start < end ? reply.GetSubstring(start, end - 1) : Wm3::String();
        start = end + 1;
        // Text after the last '\r' counts only with two characters or more, so a single stray
        // trailing character is dropped.
        if (line.IsEmpty() || (last && line.GetLength() < 2))
        {
            continue;
        }
        // Counts non-empty lines, not accepted entries: the 4097th such line ends the parse.
        if (lines++ == MaxEntries)
        {
            WriteLog("Parsing Error: more than " + std::to_string(MaxEntries) + " files listed, the rest is ignored");
            break;
        }
        ContentEntry entry;
        if (ParseLine(line, entry))
        {
            Add(entry);
        }
        else
        {
            WriteLog(std::string("Parsing Error: ") + line.GetText());
        }
    }
    return true;
}

void ContentHashList::Add(const ContentEntry& entry)
{
    mEntries.Insert(entry.mName, entry);
}

void ContentHashList::SetEntries(const std::vector<const ContentEntry*>& entries)
{
    // The pointers may point into mEntries itself, as GetEntries returns them, so they are copied
    // before RemoveAll empties the table.
    std::vector<ContentEntry> copies;
    for (const ContentEntry* entry : entries)
    {
        copies.push_back(*entry);
    }
    mEntries.RemoveAll();
    for (const ContentEntry& entry : copies)
    {
        Add(entry);
    }
}

bool ContentHashList::Verify()
{
    mWrongNames.RemoveAll();
    Wm3::String name;
    for (const ContentEntry* entry = mEntries.GetFirst(&name); entry; entry = mEntries.GetNext(&name))
    {
        // Reads base + name and scrambles by target + name; with an empty target both are the same
        // path.
        const Wm3::String computed = Md5FileHexScrambled(mBaseDirectory + name, mTargetDirectory + name);
        if (computed != entry->mHash)
        {
            mWrongNames.Append(name);
        }
    }
    return mWrongNames.GetQuantity() == 0;
}

std::vector<const ContentEntry*> ContentHashList::GetWrongEntries() const
{
    std::vector<const ContentEntry*> entries;
    for (int i = 0; i < mWrongNames.GetQuantity(); ++i)
    {
        entries.push_back(mEntries.Find(mWrongNames[i]));
    }
    return entries;
}

std::vector<const ContentEntry*> ContentHashList::GetEntries()
{
    std::vector<const ContentEntry*> entries;
    for (const ContentEntry* entry = mEntries.GetFirst(); entry; entry = mEntries.GetNext())
    {
        entries.push_back(entry);
    }
    return entries;
}

}
