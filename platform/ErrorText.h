#pragma once

#include <string>

namespace Platform
{

// The C library's description of an error number, UTF-8, in the named locale
// ("de_DE.UTF-8"; null: the process's own); false when that locale is not
// installed.
bool DescribeError(int error, const char* locale, std::string& text);

}
