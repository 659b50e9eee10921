#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "system/ArchiveFileStream.h"
#include "system/SearchPathEntry.h"

namespace Wm3
{

// Turns relative resource names into bytes: an ordered search path, each entry
// holding plain or scrambled files, and the pack archives opened so far. A name
// that runs through ".pak" names an archive and one of its entries ("data.pak/
// tex/a.png" is entry "tex/a.png" of "data.pak"); any other name is looked up on
// disk through the search path. Names are found exactly first, then ignoring case.
//
// The locator takes no lock: callers that share one between threads serialise
// LoadFile themselves.
class FileLocator : public Object
{
public:
    FileLocator();
    ~FileLocator() override;

    // Appends an entry with every '\' of the path turned into '/'; nothing else is
    // checked or changed.
    void AddSearchPath(const String& path, bool scrambled, bool secondFlag);
    const Array<SearchPathEntry>& GetSearchPaths() const { return mSearchPaths; }

    // Looks the name up under each entry in order (entry path + name, which may be
    // a file or a directory) and stops at the first hit, delivering the path as
    // found and the entry's scrambled flag. On a miss the flag is unchanged and the
    // path keeps what the caller passed in. Either way the path holds '/' only.
    [[nodiscard]] bool FindFile(const String& name, String& fullPath, bool& scrambled) const;
    bool Exists(const String& name) const;

    // Reads the whole resource into a new buffer from Allocate, which the caller
    // frees. Plain files found under a scrambled entry are descrambled with the key
    // of the name as requested; archive entries are never descrambled here. On
    // false nothing is allocated and the outputs are not to be used.
    [[nodiscard]] bool LoadFile(const String& name, char*& data, int& size);

    // The archive part of a name (through the first ".pak") and the entry part
    // (after ".pak" and the one separator character that follows it); both empty
    // when the name holds no ".pak".
    static String GetArchiveName(const String& name);
    static String GetEntryName(const String& name);

    // The archive opened under exactly that name, opened and kept on first use. An
    // archive that could not be opened is kept all the same, without entries, so
    // that it is not looked for again. The pointer lives as long as the locator.
    ArchiveFileStream* GetArchive(const String& archiveName);

private:
    Array<SearchPathEntry> mSearchPaths;
    Array<SmartPointer<ArchiveFileStream>> mArchives;
};

}
