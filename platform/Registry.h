#pragma once

#include <string>

// The registry values the system reads, from a small settings file in place of the
// Windows registry. The file is UTF-8 text: a line "[key]" names a key by its
// full path, root included, and the lines "name=value" after it are its values:
//
//     [HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
//     Desktop=/home/player/Desktop
//
// Keys and value names match ignoring ASCII case, as in the registry; blank lines
// and lines beginning with ';' or '#' are skipped. The file is the one named by the
// environment variable QUORVISTA_REGISTRY, else quorvista/registry.ini under
// $XDG_CONFIG_HOME (or $HOME/.config).
namespace Platform
{

// False when the file, the key or the value is missing.
bool ReadRegistryValue(const std::string& key, const std::string& valueName, std::string& value);

}
