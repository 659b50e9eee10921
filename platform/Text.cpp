#include "platform/Text.h"

#include <cctype>
#include <cstdint>
#include <locale.h>
#include <wctype.h>

namespace Platform
{

namespace
{

// The C.UTF-8 locale's case mappings, which cover all of Unicode; made once and
// never freed. Null when the system has no such locale: letters are then
// compared ignoring ASCII case only.
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// The code point that starts at text[i], advancing i past it. A byte that starts
// no valid UTF-8 sequence stands for itself, as a value no character has.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
    {
        return lead;
    }
    const std::uint32_t invalid = 0x110000u + lead;
    int length = 0;
    std::uint32_t value = 0;
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    }
    else
    {
        return invalid;
    }
    std::size_t next = i;
    for (int k = 1; k < length; ++k, ++next)
    {
        if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80)
        {
            return invalid;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[next]) & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        return invalid;
    }
    i = next;
    return value;
}

std::uint32_t UpperCase(std::uint32_t codePoint)
{
    if (codePoint > 0x10FFFF)
    {
        return codePoint;
    }
    const locale_t locale = UnicodeLocale();
    if (!locale)
    {
        return codePoint < 0x80 ? static_cast<std::uint32_t>(std::toupper(static_cast<int>(codePoint))) : codePoint;
    }
    return static_cast<std::uint32_t>(towupper_l(static_cast<wint_t>(codePoint), locale));
}

}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        const std::uint32_t left = NextCodePoint(a, i);
        const std::uint32_t right = NextCodePoint(b, j);
        if (left != right && UpperCase(left) != UpperCase(right))
        {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

std::u32string NoCaseKey(std::string_view text)
{
    std::u32string key;
    key.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        key.push_back(static_cast<char32_t>(UpperCase(NextCodePoint(text, i))));
    }
    return key;
}

}
