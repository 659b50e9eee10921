/*
 * Finds a registry value by scanning the settings file line by line for the first "name=value"
 * line under a matching "[key]" header; a file that cannot be opened reads as no lines.
 */
#include "platform/Registry.h"

#include "platform/Text.h"

#include <cstdlib>
#include <fstream>

namespace Platform
{

namespace
{

std::string RegistryFile()
{
    // This variable wins even when set but empty; the empty path then makes every read fail.
    if (const char* file = std::getenv("QUORVISTA_REGISTRY"))
    {
        return file;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    {
        return std::string(config) + "/quorvista/registry.ini";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
    {
        return std::string(home) + "/.config/quorvista/registry.ini";
    }
    return {};
}

}

bool ReadRegistryValue(const std::string& key, const std::string& valueName, std::string& value)
{
    const std::string path = RegistryFile();
    if (path.empty())
    {
        return false;
    }
    std::ifstream file(path);
    bool inKey = false;
    std::string line;
    while (std::getline(file, line))
    {
        // Lines that end in CR LF match too.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';' || line[0] == '#')
        {
            continue;
        }
        if (line[0] == '[')
        {
            // Each header decides anew, so one key's values may be spread over several sections; a
            // header without a closing bracket matches nothing.
            inKey = line.back() == ']' && EqualsNoCase(line.substr(1, line.size() - 2), key);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inKey && equals != std::string::npos && EqualsNoCase(line.substr(0, equals), valueName))
        {
            // The value is everything after the first '=', untrimmed; names are not trimmed
            // either.
            value = line.substr(equals + 1);
            return true;
        }
    }
    return false;
}

}
