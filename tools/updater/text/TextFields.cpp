/*
 * Extracts fields from separator-delimited text, and formats with printf rules into a string of
 * exact length.
 */
#include "updater/text/TextFields.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Updater
{

std::string GetField(const std::string& text, char separator, int index)
{
    std::size_t start = 0;
    // Skips index separators. For index 2 of "a;;c", start moves to 2 and then to 3, and the
    // result is "c". Running out of separators first means the field does not exist.
    for (int i = 0; i < index; ++i)
    {
        const std::size_t next = text.find(separator, start);
        if (next == std::string::npos)
        {
            return {};
        }
        start = next + 1;
    }
    const std::size_t end = text.find(separator, start);
    // The last field has no separator after it and runs to the end of the text.
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Wm3::String GetCommaField(const Wm3::String& text, int index)
{
    return Wm3::String(GetField(text.GetText(), ',', index).c_str());
}

Wm3::String FormatString(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    // vsnprintf consumes a va_list, so the measuring pass uses a copy and the original stays
    // usable for the real write.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A failed format (negative) and an empty result both give an empty string.
    if (length <= 0)
    {
        va_end(arguments);
        return Wm3::String();
    }
    // One extra byte for the terminator that vsnprintf writes; the returned string takes only
    // length bytes.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return Wm3::String(length, text.data());
}

}
