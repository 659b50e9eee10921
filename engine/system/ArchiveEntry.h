#pragma once

#include "foundation/core/String.h"

namespace Wm3
{

// One directory entry of a pack archive: the entry's name as the archive's writer
// stored it, and where its bytes lie in the archive file.
struct ArchiveEntry
{
    String mName;
    int mOffset = 0;
    int mSize = 0;
};

}
