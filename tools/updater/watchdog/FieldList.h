#pragma once

#include "foundation/core/String.h"

#include <vector>

namespace Updater
{

// A list of fields travels as one text: each field escaped, the fields separated
// by ';'. Escaping writes five characters as a backslash and their decimal code in
// two digits: line feed "\10", '&' "\38", ';' "\59", '=' "\61", '\' "\92"; every
// other byte stands for itself.
Wm3::String EscapeField(const Wm3::String& text);
// Decodes the text into the field; false at a backslash not followed by one of the
// five codes (the field then holds what was decoded before it).
[[nodiscard]] bool UnescapeField(Wm3::String& field, const Wm3::String& text);
// The decoded parts of the text between single ';' ("a;;b" gives three fields, a
// ';' at the end an empty last field, an empty text none); false when a part does
// not decode (it is then kept as far as it decoded).
[[nodiscard]] bool SplitFields(std::vector<Wm3::String>& fields, const Wm3::String& text);
// The escaped fields joined by ';', without a separator at either end.
Wm3::String JoinFields(const std::vector<Wm3::String>& fields);

}
