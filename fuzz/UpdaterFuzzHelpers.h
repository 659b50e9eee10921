#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

// Helpers of the updater's fuzz targets.

// A fresh temporary directory, made at first use, for what an input installs. It
// is not made the current one: libFuzzer reads seed files by the paths it was
// given while the inputs run.
inline const std::string& FuzzDirectory()
{
    static const std::string* sDirectory = []
    {
        char pattern[] = "/tmp/updater-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
        {
            std::abort();
        }
        return new std::string(made);
    }();
    return *sDirectory;
}

// Whether an accepted name stays inside its folder: relative, '/' only, and no
// empty, "." or ".." step.
inline bool StaysInside(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
    {
        return false;
    }
    std::istringstream steps(name + "/");
    for (std::string step; std::getline(steps, step, '/');)
    {
        if (step.empty() || step == "." || step == "..")
        {
            return false;
        }
    }
    return true;
}
