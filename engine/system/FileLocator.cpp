/*
 * Resolves resource names into bytes: names that continue past ".pak" go to a cached
 * ArchiveFileStream, others are searched for on disk under each search path and read whole,
 * descrambled when their entry asks for it. Opening an archive calls back into LoadFile with the
 * archive's own name, which ends at ".pak" and so is read as a plain file.
 */
#include "system/FileLocator.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "platform/Files.h"
#include "system/ScrambleFileData.h"

#include <filesystem>
#include <system_error>

namespace Wm3
{

namespace
{

constexpr const char* ArchiveSuffix = ".pak";
constexpr int ArchiveSuffixLength = 4;

// The index of the first ".pak" that does not end the name, or -1.
int FindArchiveSuffix(const String& name)
{
    const int index = name.Find(ArchiveSuffix);
    // A name ending in ".pak" is the archive file itself: "data.pak" finds index 4, 4 + 4 equals
    // its length, and the answer is -1.
    return index >= 0 && index + ArchiveSuffixLength != name.GetLength() ? index : -1;
}

}

FileLocator::FileLocator()
    : mSearchPaths(0, 1), mArchives(0, 1)
{
}

FileLocator::~FileLocator() = default;

void FileLocator::AddSearchPath(const String& path, bool scrambled, bool secondFlag)
{
    SearchPathEntry entry;
    entry.mPath = path;
    entry.mPath.ReplaceChar('\\', '/');
    entry.mScrambled = scrambled;
    entry.mSecondFlag = secondFlag;
    mSearchPaths.Append(entry);
}

bool FileLocator::FindFile(const String& name, String& fullPath, bool& scrambled) const
{
    bool found = false;
    for (int i = 0; i < mSearchPaths.GetQuantity() && !found; ++i)
    {
        // The path and the name are joined as they stand, so a search path needs its own trailing
        // '/'.
        String candidate = mSearchPaths[i].mPath + name;
        candidate.ReplaceChar('\\', '/');
        const std::string resolved = Platform::ResolvePath(candidate.GetText());
        std::error_code error;
        if (std::filesystem::exists(resolved, error))
        {
            fullPath = String(static_cast<int>(resolved.size()), resolved.data());
            scrambled = mSearchPaths[i].mScrambled;
            found = true;
        }
    }
    // Runs on a miss too, so the caller's string comes back with '/' only.
    fullPath.ReplaceChar('\\', '/');
    return found;
}

bool FileLocator::Exists(const String& name) const
{
    String fullPath;
    bool scrambled = false;
    return FindFile(name, fullPath, scrambled);
}

bool FileLocator::LoadFile(const String& name, char*& data, int& size)
{
    if (FindArchiveSuffix(name) >= 0)
    {
        const String archiveName = GetArchiveName(name);
        const String entryName = GetEntryName(name);
        // "data.pak/" gives an empty entry part and fails here.
        if (archiveName.IsEmpty() || entryName.IsEmpty())
        {
            LogError("Archive or file could not be found");
            return false;
        }
        return GetArchive(archiveName)->ReadEntry(entryName, data, size);
    }
    String fullPath;
    bool scrambled = false;
    if (!FindFile(name, fullPath, scrambled) || !System::Load(fullPath.GetText(), data, size))
    {
        return false;
    }
    if (scrambled)
    {
        ScrambleFileData(name, data, size);
    }
    return true;
}

String FileLocator::GetArchiveName(const String& name)
{
    const int index = name.Find(ArchiveSuffix);
    // For "data.pak/tex/a.png" the index is 4 and the substring runs through index 7, the 'k'.
    return index < 0 ? String() : name.GetSubstring(0, index + ArchiveSuffixLength - 1);
}

String FileLocator::GetEntryName(const String& name)
{
    const int index = name.Find(ArchiveSuffix);
    // Skips the four suffix characters and the separator: the entry of "data.pak/tex/a.png" starts
    // at index 9, "tex/a.png".
    return index < 0 ? String() : name.GetSubstringFrom(index + ArchiveSuffixLength + 1);
}

ArchiveFileStream* FileLocator::GetArchive(const String& archiveName)
{
    for (int i = 0; i < mArchives.GetQuantity(); ++i)
    {
        if (mArchives[i]->GetName() == archiveName)
        {
            return mArchives[i];
        }
    }
    // Constructing the stream loads and checks the archive at once.
    ArchiveFileStream* archive = new ArchiveFileStream(archiveName, this);
    mArchives.Append(SmartPointer<ArchiveFileStream>(archive));
    return archive;
}

}
