#pragma once

#include "foundation/core/String.h"

namespace Wm3
{

// Percent-encoding of form and query values: letters and digits below 0x80 and
// ! ' ( ) * - . _ ~ stay; every other byte becomes '%' and two upper-case
// hexadecimal digits.
String UrlEncode(const String& text);

}
