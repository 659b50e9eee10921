#pragma once

#include "foundation/core/String.h"

#include <string>

namespace Updater
{

// The field of that index (from 0) when the text is cut at every separator; ""
// when the text has fewer fields. "a;;c" has the fields "a", "" and "c".
std::string GetField(const std::string& text, char separator, int index);
// GetField with ','.
Wm3::String GetCommaField(const Wm3::String& text, int index);

// The C printf rules into a text of exactly the needed length.
Wm3::String FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}
