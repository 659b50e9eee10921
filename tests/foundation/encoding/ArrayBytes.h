#pragma once

#include "foundation/core/Array.h"

#include <cstddef>
#include <string>

namespace TestClasses
{

// The bytes an array of char holds.
inline std::string Bytes(const Wm3::Array<char>& array)
{
    return std::string(array.GetArray(), static_cast<std::size_t>(array.GetQuantity()));
}

}
