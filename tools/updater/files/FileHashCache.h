#pragma once

#include "foundation/core/String.h"
#include "updater/files/FileHashing.h"
#include "updater/files/HashRecord.h"

#include <optional>
#include <vector>

namespace Updater
{

// Records of files by path (exact text), kept while the cache is switched on so
// that a file listed by several packets is read once. The update-server client
// switches it on for its run; the install commit forgets the files it changes. A
// file that changes otherwise while it is cached keeps its first record until the
// cache is emptied.
void SetFileHashCacheEnabled(bool enabled);
void ClearFileHashCache();
// Drops the record of the path, so that the file is read again.
void ForgetFileHash(const Wm3::String& path);

// HashFilePlainSha256 through the cache: a cached record when there is one; else
// the file is hashed and, with the cache on, its record kept.
std::optional<HashRecord> CachedFileHash(const Wm3::String& path);
// The same for several files, those not cached hashed on several threads; the
// records come in the order of the paths.
std::vector<std::optional<HashRecord>> CachedFileHashes(const std::vector<Wm3::String>& paths);
// The records HashFiles gives for the files; only those hashed as they are on
// disk (no scramble name) go through the cache.
std::vector<std::optional<HashRecord>> CachedFileHashes(const std::vector<FileToHash>& files);

}
