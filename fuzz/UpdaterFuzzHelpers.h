#pragma once

#include "FuzzDirectory.h"

#include <sstream>
#include <string>

// Helpers of the updater's fuzz targets.

// The directory an input installs into.
inline const std::string& FuzzDirectory()
{
    return FuzzDirectory("updater-fuzz");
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
