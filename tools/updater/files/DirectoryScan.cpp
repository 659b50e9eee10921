/*
 * Walks a folder tree into a HashList. CollectFiles gathers relative names and sizes depth first
 * in sorted order. ScanDirectory drops names the list already holds, hashes the rest as one batch
 * through HashFiles, and adds them in collected order. Log lines for scrambled files are written
 * before hashing starts, because HashFiles writes none. The file also has a file-size query and
 * creation of a name's parent folders beneath a root.
 */
#include "updater/files/DirectoryScan.h"

#include "platform/RootedFiles.h"
#include "updater/files/FileHashing.h"
#include "updater/files/HashList.h"
#include "updater/files/InstallName.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Updater
{

namespace
{

// A file found by the walk: its name relative to the scanned root and the low 32 bits of its size.
struct FoundFile
{
    Wm3::String mName;
    std::uint32_t mSize;
};

// The files below the folder, depth first in name order; false when a folder
// cannot be listed.
bool CollectFiles(const std::filesystem::path& folder, const Wm3::String& sub, std::vector<FoundFile>& files)
{
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        entries.push_back(*it);
    }
    if (error)
    {
        return false;
    }
    // Sorting compares filename bytes, so the order does not depend on how the system lists
    // entries. For example, "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
        [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
    for (const std::filesystem::directory_entry& entry : entries)
    {
        const std::string leaf = entry.path().filename().string();
        // Files and folders alike are skipped when their name begins with '.', so nothing inside a
        // hidden folder is collected.
        if (leaf.empty() || leaf[0] == '.')
        {
            continue;
        }
        const Wm3::String name = sub.IsEmpty() ? Wm3::String(leaf.c_str()) : JoinPath(sub, Wm3::String(leaf.c_str()));
        // Links to folders are not descended, which keeps the walk from looping. A link to a
        // regular file passes is_regular_file and is listed as that file.
        if (entry.is_directory(error) && !entry.is_symlink(error))
        {
            if (!CollectFiles(entry.path(), name, files))
            {
                return false;
            }
        }
        else if (entry.is_regular_file(error))
        {
            // The size is cut to 32 bits. For example, a file of 4 GiB plus 10 bytes is listed
            // with size 10.
            files.push_back({name, static_cast<std::uint32_t>(entry.file_size(error))});
        }
    }
    return true;
}

}

std::int64_t QueryFileSize(const Wm3::String& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path.GetText(), error);
    // Any error gives 0, so a missing file and an empty one look alike.
    return error ? 0 : static_cast<std::int64_t>(size);
}

int ScanDirectory(const Wm3::String& root, const Wm3::String& sub, HashList& list, bool excluded,
    Wm3::String* failedPath)
{
    std::vector<FoundFile> found;
    // The folder path joins root and sub, while the collected names stay relative to root and
    // begin with sub.
    const Wm3::String folder = sub.IsEmpty() ? root : JoinPath(root, sub);
    if (!CollectFiles(std::filesystem::path(folder.GetText()), sub, found))
    {
        if (failedPath)
        {
            *failedPath = folder;
        }
        return -1;
    }
    std::vector<FileToHash> files;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        // A name that is already listed is neither logged nor hashed, so its first entry stays.
        if (list.Contains(found[i].mName))
        {
            continue;
        }
        const Wm3::String path = JoinPath(root, found[i].mName);
        // Logging happens here in name order because HashFiles runs on several threads and writes
        // no log lines.
        if (IsScrambledByName(found[i].mName))
        {
            WriteLog(std::string("scrambling file for hashing: ") + path.GetText());
        }
        files.push_back({path, found[i].mName});
        indices.push_back(i);
    }
    // records[j] belongs to files[j], and indices[j] leads back to its FoundFile.
    const std::vector<std::optional<HashRecord>> records = HashFiles(files);
    for (std::size_t j = 0; j < records.size(); ++j)
    {
        // The first unreadable file in order ends the scan. Entries added before this loop reached
        // it stay in the list.
        if (!records[j])
        {
            if (failedPath)
            {
                *failedPath = files[j].mPath;
            }
            return -1;
        }
        const FoundFile& file = found[indices[j]];
        list.Add(file.mName, HashToHex(&*records[j]), true, file.mSize, excluded);
    }
    return 0;
}

bool CreateDirectories(const Wm3::String& root, const Wm3::String& path)
{
    const int slash = path.FindLastChar('/');
    // No '/' at all (-1) or only one in front (0) leaves no folder to make.
    if (slash <= 0)
    {
        return true;
    }
    Wm3::String directories;
    // The folder part must pass normalization before the platform call creates it beneath the
    // root. A name that fails makes no folder.
    return NormalizeInstallName(path.GetSubstring(0, slash - 1), directories) &&
        Platform::CreateDirectoriesBeneath(root.GetText(), directories.GetText()) == 0;
}

}
