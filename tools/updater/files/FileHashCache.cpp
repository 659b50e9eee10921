/*
 * Keeps SHA-256 records of plain files in one process-wide table keyed by path text. The table is
 * consulted and filled only while it is enabled. A lookup splits a batch into cached records and
 * misses, hashes the misses together with HashFiles, and puts every result back at its caller's
 * index. Files with a scramble name always bypass the table.
 */
#include "updater/files/FileHashCache.h"

#include "foundation/core/HashTable.h"

namespace Updater
{

namespace
{

struct Cache
{
    bool mEnabled = false;
    Wm3::HashTable<Wm3::String, HashRecord> mRecords{128};
};

Cache& GetCache()
{
    // Created on first use and never destroyed, so the cache outlives static objects that may
    // still call in.
    static Cache* sCache = new Cache;
    return *sCache;
}

}

void SetFileHashCacheEnabled(bool enabled)
{
    GetCache().mEnabled = enabled;
}

void ClearFileHashCache()
{
    GetCache().mRecords.RemoveAll();
}

void ForgetFileHash(const Wm3::String& path)
{
    GetCache().mRecords.Remove(path);
}

std::optional<HashRecord> CachedFileHash(const Wm3::String& path)
{
    // A batch of one path: the result has exactly one element, so front is valid.
    return CachedFileHashes({path}).front();
}

std::vector<std::optional<HashRecord>> CachedFileHashes(const std::vector<Wm3::String>& paths)
{
    std::vector<FileToHash> files;
    files.reserve(paths.size());
    for (const Wm3::String& path : paths)
    {
        // An empty scramble name has every path hashed as it is on disk.
        files.push_back({path, Wm3::String()});
    }
    return CachedFileHashes(files);
}

std::vector<std::optional<HashRecord>> CachedFileHashes(const std::vector<FileToHash>& files)
{
    Cache& cache = GetCache();
    std::vector<std::optional<HashRecord>> records(files.size());
    std::vector<FileToHash> missing;
    std::vector<std::size_t> missingIndices;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        // With the cache off, every file counts as missing and is hashed again.
        const bool cacheable = cache.mEnabled && files[i].mScrambleName.IsEmpty();
        const HashRecord* cached = cacheable ? cache.mRecords.Find(files[i].mPath) : nullptr;
        if (cached)
        {
            records[i] = *cached;
        }
        else
        {
            missing.push_back(files[i]);
            missingIndices.push_back(i);
        }
    }
    const std::vector<std::optional<HashRecord>> hashed = HashFiles(missing);
    for (std::size_t j = 0; j < hashed.size(); ++j)
    {
        const std::size_t i = missingIndices[j];
        records[i] = hashed[j];
        // Failed reads are not stored, so a later call tries the file again.
        if (cache.mEnabled && files[i].mScrambleName.IsEmpty() && hashed[j])
        {
            cache.mRecords.Insert(files[i].mPath, *hashed[j]);
        }
    }
    return records;
}

}
