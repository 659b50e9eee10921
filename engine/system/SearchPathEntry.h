#pragma once

#include "foundation/core/String.h"

namespace Wm3
{

// One entry of a FileLocator's search path. Names are appended to the path
// directly, so a directory entry ends in '/'.
struct SearchPathEntry
{
    String mPath;
    // Files found under this path are stored scrambled and are descrambled as they
    // are loaded.
    bool mScrambled = false;
    // Set by the caller that adds the path (the converter sets it on its own
    // entries, the system clears it on the font folders); kept, read by no lookup.
    bool mSecondFlag = false;
};

}
