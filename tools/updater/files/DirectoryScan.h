#pragma once

#include "foundation/core/String.h"

#include <cstdint>

namespace Updater
{

class HashList;

// The size of the file in bytes; 0 when it cannot be examined (as for an empty
// file).
std::int64_t QueryFileSize(const Wm3::String& path);

// Adds every file below root/sub (sub empty: the root itself) to the list, in name
// order folder by folder: its relative name (sub + "/" + name), the text of its
// HashFileSha256 record keyed by that name, flag true, the low 32 bits of its size
// and the excluded flag. Entries whose names begin with '.' are hidden and
// skipped, and so are symbolic links to folders; a name the list holds already is
// not added again. The files are hashed on several threads; the list and the log
// lines are those of hashing one after another. Answers 0, or -1 when a folder
// cannot be listed or a file cannot be read (its path then goes to failedPath).
int ScanDirectory(const Wm3::String& root, const Wm3::String& sub, HashList& list, bool excluded,
    Wm3::String* failedPath = nullptr);

// Makes every folder of the relative path before its last '/' beneath the root
// (an empty root is the current directory); false when one cannot be made.
[[nodiscard]] bool CreateDirectories(const Wm3::String& root, const Wm3::String& path);

}
