#pragma once

#include "foundation/core/String.h"

#include <string>
#include <vector>

namespace Updater
{

// A line of a release's hash list: "hash name\r\n".
struct OldHashLine
{
    std::string mHash;
    Wm3::String mName;
    int mLineNumber = 0;
};

// The lines of a previous release's hash list, read as the release build reads
// it: in pieces of at most 2047 characters (a longer line gives several), each
// cut into words at blanks, carriage returns and line feeds; the first word is the
// hash, the second the name, which must stay inside the source folder
// (NormalizeInstallName). Lines are counted from 1. False at the first line
// without a hash or a name, or with a bad name, with the error text
// "Syntax Error: no hash found in old_hashes '<list>' at line <n>" (or "no filename
// found", or "bad filename").
[[nodiscard]] bool ReadOldHashList(const std::string& text, const Wm3::String& listName,
    std::vector<OldHashLine>& lines, std::string& error);

}
