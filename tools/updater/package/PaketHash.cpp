#include "updater/package/PaketHash.h"

#include "updater/files/FileHashCache.h"
#include "updater/files/InstallName.h"
#include "updater/package/PaketInfo.h"

#include <vector>

namespace Updater
{

HashRecord ComputePaketHash(const Wm3::String& directory, const PaketInfo& packet)
{
    const Wm3::Array<Wm3::String>& files = packet.GetFiles();
    std::vector<Wm3::String> paths;
    paths.reserve(static_cast<std::size_t>(files.GetQuantity()));
    for (int i = 0; i < files.GetQuantity(); ++i)
    {
        paths.push_back(JoinPath(directory, files[i]));
    }
    HashRecord combined;
    for (const std::optional<HashRecord>& record : CachedFileHashes(paths))
    {
        if (record)
        {
            combined ^= *record;
        }
    }
    return combined;
}

}
