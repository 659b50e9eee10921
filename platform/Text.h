#pragma once

#include <string>
#include <string_view>

namespace Platform
{

// Equal but for the case of letters, as Windows compares names: UTF-8 text
// letter by letter, each letter's simple upper case ("ÉBÈNE" equals "Ébène", while
// "STRASSE" does not equal "Straße"). Bytes that are no UTF-8 sequence compare as
// themselves, ASCII letters among them ignoring case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text with each letter in its simple upper case: two names are EqualsNoCase
// exactly when their keys are equal.
std::u32string NoCaseKey(std::string_view text);

}
