#pragma once

#include <string>

namespace Platform
{

// The path of an existing file or directory as Windows would find it: each
// component is taken exactly when it exists, else the first entry of its directory
// that equals it ignoring case (any letter of a UTF-8 name, "ÉBÈNE" finds
// "Ébène"). From the first component found neither way, the rest of the path is
// kept as given. Paths use '/'.
std::string ResolvePath(const std::string& path);

// Renames or moves a file or directory without replacing an existing target, as a
// Windows move does. 0 on success, else the error number (EEXIST when the target
// exists).
int RenameNoReplace(const std::string& from, const std::string& to);

}
