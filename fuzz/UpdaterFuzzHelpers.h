#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

// Helpers of the updater's fuzz targets.

// A fresh temporary directory, made the current one at first use, so that the
// updater's log and whatever an input installs stay out of the build tree.
inline const std::string& EnterFuzzDirectory()
{
    static const std::string* sDirectory = []
    {
        char pattern[] = "/tmp/updater-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made || chdir(made) != 0)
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
