#pragma once

#include <string_view>

namespace Platform
{

// Equal but for the case of ASCII letters, as Windows compares names.
bool EqualsNoCase(std::string_view a, std::string_view b);

}
