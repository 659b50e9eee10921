#include "updater/files/FileHashCache.h"

#include "foundation/core/HashTable.h"
#include "updater/files/FileHashing.h"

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

std::optional<HashRecord> CachedFileHash(const Wm3::String& path)
{
    return CachedFileHashes({path}).front();
}

std::vector<std::optional<HashRecord>> CachedFileHashes(const std::vector<Wm3::String>& paths)
{
    Cache& cache = GetCache();
    std::vector<std::optional<HashRecord>> records(paths.size());
    std::vector<FileToHash> missing;
    std::vector<std::size_t> missingIndices;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        const HashRecord* cached = cache.mEnabled ? cache.mRecords.Find(paths[i]) : nullptr;
        if (cached)
        {
            records[i] = *cached;
        }
        else
        {
            missing.push_back({paths[i], Wm3::String()});
            missingIndices.push_back(i);
        }
    }
    const std::vector<std::optional<HashRecord>> hashed = HashFiles(missing);
    for (std::size_t j = 0; j < hashed.size(); ++j)
    {
        const std::size_t i = missingIndices[j];
        records[i] = hashed[j];
        if (cache.mEnabled && hashed[j])
        {
            cache.mRecords.Insert(paths[i], *hashed[j]);
        }
    }
    return records;
}

}
