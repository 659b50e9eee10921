#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A fresh temporary directory named from the prefix ("/tmp/<prefix>-XXXXXX"),
// made at first use and removed with its contents when the run exits. It is not
// made the current one: libFuzzer reads seed files by the paths it was given
// while the inputs run.
inline const std::string& FuzzDirectory(const char* prefix)
{
    static std::string sDirectory;
    if (sDirectory.empty())
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
        {
            std::abort();
        }
        sDirectory = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(sDirectory, ignored);
        });
    }
    return sDirectory;
}
