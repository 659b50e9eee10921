/*
 * Checks and joins installation-relative names taken from outside input: NormalizeInstallName
 * walks the name step by step, and the other two split and join paths without touching the file
 * system.
 */
#include "updater/files/InstallName.h"

#include <string>

namespace Updater
{

bool NormalizeInstallName(const Wm3::String& name, Wm3::String& normalized)
{
    Wm3::String candidate = name;
    candidate.ReplaceChar('\\', '/');
    const int length = candidate.GetLength();
    if (length == 0 || candidate[0] == '/')
    {
        return false;
    }
    int stepStart = 0;
    // Running to i == length treats the end as one more separator, so the last step is checked
    // too: "a/" ends in an empty step and fails.
    for (int i = 0; i <= length; ++i)
    {
        if (i < length && candidate[i] != '/')
        {
            // Only a ':' in the first step counts as a drive: "C:/x" fails, "a/b:c" passes.
            if (candidate[i] == ':' && stepStart == 0)
            {
                return false;
            }
            continue;
        }
        const int stepLength = i - stepStart;
        // Only exactly "." or ".." is refused; "..." or ".a" is an ordinary step.
        const bool dots = (stepLength == 1 && candidate[stepStart] == '.') ||
            (stepLength == 2 && candidate[stepStart] == '.' && candidate[stepStart + 1] == '.');
        if (stepLength == 0 || dots)
        {
            return false;
        }
        stepStart = i + 1;
    }
    normalized = candidate;
    return true;
}

Wm3::String JoinPath(const Wm3::String& directory, const Wm3::String& name)
{
    if (directory.IsEmpty())
    {
        return name;
    }
    const char last = directory[directory.GetLength() - 1];
    if (last == '/' || last == '\\')
    {
        return directory + name;
    }
    return directory + Wm3::String("/") + name;
}

Wm3::String FileNameOf(const Wm3::String& path)
{
    const std::string text(path.GetText());
    const std::size_t separator = text.find_last_of("/\\");
    return separator == std::string::npos ? path : Wm3::String(text.substr(separator + 1).c_str());
}

}
