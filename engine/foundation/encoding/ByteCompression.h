#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

// The compressed byte block: the character '1', the uncompressed length as a
// little-endian uint32, then the bzip2 stream of the bytes (900 kB blocks, work
// factor 30). An empty array when the compressor fails.
[[nodiscard]] Array<char> CompressBytes(const Array<char>& bytes);
// The same for a string's bytes, without the terminator.
[[nodiscard]] Array<char> CompressString(const String& text);

}
