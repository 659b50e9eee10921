#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

#include <string>

namespace Updater
{

// The text form of digests: two lower-case hexadecimal digits per byte, the high
// nibble first, no separators. A count of 0 or less gives the empty text.
std::string HexText(const void* bytes, int count);
Wm3::String HexOfBytes(const Wm3::Array<char>& bytes);

}
