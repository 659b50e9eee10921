/*
 * Keeps a growing list of strings, each built by formatting with printf rules.
 */
#include "updater/text/TextList.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace Updater
{

TextList::TextList()
    : mTexts(0, 1)
{
}

void TextList::AppendFormatted(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measure;
    va_copy(measure, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Measured with a copy first. The std::string holds size characters plus its own terminator,
    // so size + 1 is a valid buffer length. A failed or empty format appends an empty text.
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0)
    {
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    }
    va_end(arguments);
    mTexts.Append(Wm3::String(text.c_str()));
}

}
