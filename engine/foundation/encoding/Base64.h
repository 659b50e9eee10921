#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

// The standard Base64 text (A-Z, a-z, 0-9, '+', '/') of length bytes: exactly
// (length + 2) / 3 * 4 characters, a last group of one or two bytes closed by two or
// one '='. A length of 0 or less gives the empty text.
String Base64Encode(const char* bytes, int length);
String Base64EncodeArray(const Array<char>& bytes);

}
