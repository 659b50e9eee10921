#pragma once

#include "foundation/core/Array.h"

namespace Wm3
{

// Two characters per byte, the first the high nibble. '0'-'9', 'a'-'f' and 'A'-'F'
// are digits; any other character counts as 0. A text of odd length ends in a byte
// whose low nibble is 0. The array has capacity length / 2 + 1 and growth step 1.
Array<char> HexDecode(const char* text, int length);

}
