#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

#include <string>
#include <string_view>

namespace Updater
{

// UTF-8 of wide text; empty when anything would be lost (a lone surrogate).
Wm3::String WideToString(std::u16string_view wide);
// Wide text of UTF-8; empty when anything would be lost (a malformed sequence).
std::u16string Utf8ToWideString(const char* utf8);
// The texts in order, without separators.
Wm3::String JoinTexts(const Wm3::Array<Wm3::String>& texts);
// The current UTC time to the millisecond as 17 digits, "%04i%02i%02i%02i%02i%02i%03i".
Wm3::String FormatTimestamp();

}
