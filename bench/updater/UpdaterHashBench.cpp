// Hashes every file below a folder as the updater compares packets: the plain
// SHA-256 records through the file-hash cache, on several threads (or on one with
// --one-thread). With --twice the cache stays on for a second pass over the same
// files. Prints the seconds of each pass, the number of files, their combined
// record and the process's peak memory; with --list FILE it also writes
// "digest *path" lines as `openssl dgst -sha256 -r` does, for checking.
#include "updater/files/FileHashCache.h"
#include "updater/files/FileHashing.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::vector<Wm3::String> FilesBelow(const std::filesystem::path& root)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (entry.is_regular_file())
        {
            names.push_back(entry.path().string());
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<Wm3::String> paths;
    for (const std::string& name : names)
    {
        paths.emplace_back(name.c_str());
    }
    return paths;
}

std::vector<std::optional<Updater::HashRecord>> HashPass(const std::vector<Wm3::String>& paths, bool oneThread)
{
    if (!oneThread)
    {
        return Updater::CachedFileHashes(paths);
    }
    std::vector<std::optional<Updater::HashRecord>> records;
    for (const Wm3::String& path : paths)
    {
        records.push_back(Updater::CachedFileHash(path));
    }
    return records;
}

}

int main(int argc, char** argv)
{
    const char* root = nullptr;
    const char* list = nullptr;
    bool oneThread = false;
    bool twice = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--one-thread") == 0)
        {
            oneThread = true;
        }
        else if (std::strcmp(argv[i], "--twice") == 0)
        {
            twice = true;
        }
        else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc)
        {
            list = argv[++i];
        }
        else
        {
            root = argv[i];
        }
    }
    if (!root)
    {
        std::fprintf(stderr, "usage: updater_hash_bench [--one-thread] [--twice] [--list FILE] FOLDER\n");
        return 2;
    }
    const std::vector<Wm3::String> paths = FilesBelow(root);
    Updater::SetFileHashCacheEnabled(true);
    std::vector<std::optional<Updater::HashRecord>> records;
    for (int pass = 1; pass <= (twice ? 2 : 1); ++pass)
    {
        const auto start = std::chrono::steady_clock::now();
        records = HashPass(paths, oneThread);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("pass %d: %.3f s\n", pass, seconds.count());
    }
    Updater::HashRecord combined;
    for (const std::optional<Updater::HashRecord>& record : records)
    {
        if (!record)
        {
            std::fprintf(stderr, "a file could not be read\n");
            return 1;
        }
        combined ^= *record;
    }
    if (list)
    {
        std::FILE* out = std::fopen(list, "w");
        for (std::size_t i = 0; out && i < paths.size(); ++i)
        {
            std::fprintf(out, "%s *%s\n", Updater::HashToHex(&*records[i]).c_str(), paths[i].GetText());
        }
        if (out)
        {
            std::fclose(out);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files: %zu\ncombined: %s\npeak memory: %ld KiB\n", paths.size(), Updater::HashToHex(&combined).c_str(),
        usage.ru_maxrss);
    return 0;
}
