#pragma once

#include "foundation/core/String.h"
#include "foundation/application/System.h"

#include <string>

namespace Wm3
{

// The platform layer takes UTF-8 where the system keeps wide text: conversions
// that answer the result (characters that cannot be represented become '?').
inline std::string ToUtf8(const std::u16string& wide)
{
    std::string utf8;
    System::WideToUtf8(wide, utf8);
    return utf8;
}

inline std::u16string ToWide(const String& utf8)
{
    std::u16string wide;
    System::Utf8ToWide(utf8.GetText(), wide);
    return wide;
}

}
