/*
 * Wraps platform services behind static System calls: a steady clock in seconds, critical
 * sections, C file access with path conversion, conversions between UTF-16 and narrow text, and a
 * printf-style formatter producing UTF-16. The text conversions replace any unit they cannot
 * represent with '?' and report the loss through their bool result. FormatWideV parses each
 * conversion into a Conversion, then hands numbers to the C library's snprintf and text to
 * AppendPadded, so flags, width and precision behave as in printf.
 */
#include "foundation/System.h"

#include "platform/Files.h"

#include <chrono>
#include <cstdint>
#include <cstring>

// Sections: clock; critical sections; files; text conversions; wide formatting.

namespace Wm3
{

// ---- clock --------------------------------------------------------------------

double System::GetTime()
{
    using Clock = std::chrono::steady_clock;
    // Fixed at the first call, so results are seconds since then and the first call answers 0.
    static const Clock::time_point sStart = Clock::now();
    // Truncating to whole milliseconds gives a resolution of 0.001 seconds; 1234 ms elapsed
    // becomes 1.234.
    const std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sStart).count();
    return static_cast<double>(milliseconds) * 0.001;
}

// ---- critical sections --------------------------------------------------------

CriticalSection* System::CreateCriticalSection()
{
    // The caller owns the section and frees it with DeleteCriticalSection.
    return new CriticalSection;
}

void System::EnterCriticalSection(CriticalSection* section)
{
    section->lock();
}

void System::LeaveCriticalSection(CriticalSection* section)
{
    section->unlock();
}

void System::DeleteCriticalSection(CriticalSection* section)
{
    delete section;
}

// ---- files --------------------------------------------------------------------

String System::ToSystemPath(const char* path)
{
    // Backslashes become forward slashes, so "a\b.txt" is handed on as "a/b.txt".
    String converted(path);
    converted.ReplaceChar('\\', '/');
    return converted;
}

std::FILE* System::Fopen(const char* path, const char* mode)
{
    if (!path || !mode)
    {
        return nullptr;
    }
    // The normalized path is resolved by the platform layer, and that resolved text is what the C
    // library opens.
    const std::string resolved = Platform::ResolvePath(ToSystemPath(path).GetText());
    return std::fopen(resolved.c_str(), mode);
}

int System::Fprintf(std::FILE* file, const char* format, ...)
{
    // A null file or format writes nothing and answers -1; otherwise the result is vfprintf's.
    if (!file || !format)
    {
        return -1;
    }
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vfprintf(file, format, arguments);
    va_end(arguments);
    return written;
}

int System::Fclose(std::FILE* file)
{
    if (!file)
    {
        return -1;
    }
    // Flushes explicitly before closing; a null file answers -1 without touching anything.
    std::fflush(file);
    return std::fclose(file);
}

// ---- text conversions ---------------------------------------------------------

namespace
{

// The UTF-16 surrogate range holds halves of pairs, not characters on their own.
bool IsSurrogate(std::uint32_t value)
{
    return value >= 0xD800 && value <= 0xDFFF;
}

// High bytes that NarrowToWide keeps, widened to the same numeric code unit; every other byte at
// or above 128 becomes '?'.
bool IsKeptLatin1(unsigned char byte)
{
    switch (byte)
    {
    case 0xC4: case 0xD6: case 0xDC: case 0xDF: case 0xE4: case 0xF6: case 0xFC:
        return true;
    default:
        return false;
    }
}

}

bool System::WideToAscii(std::u16string_view wide, std::string& ascii)
{
    // Units below 128 are copied and every other unit becomes one '?', so the output always has
    // exactly one byte per unit.
    bool lossless = true;
    ascii.clear();
    ascii.reserve(wide.size());
    for (char16_t unit : wide)
    {
        if (unit < 128)
        {
            ascii += static_cast<char>(unit);
        }
        else
        {
            ascii += '?';
            lossless = false;
        }
    }
    return lossless;
}

bool System::WideToUtf8(std::u16string_view wide, std::string& utf8)
{
    bool lossless = true;
    utf8.clear();
    utf8.reserve(wide.size());
    for (char16_t unit : wide)
    {
        // Each unit is encoded on its own: below 0x80 in one byte, below 0x800 in two (0xE9 gives
        // 0xC3 0xA9), otherwise in three (0x20AC gives 0xE2 0x82 0xAC).
        std::uint32_t value = unit;
        if (value < 0x80)
        {
            utf8 += static_cast<char>(value);
        }
        else if (value < 0x800)
        {
            utf8 += static_cast<char>(0xC0 | (value >> 6));
            utf8 += static_cast<char>(0x80 | (value & 0x3F));
        }
        else if (IsSurrogate(value))
        {
            // Units are not combined into pairs here, so every surrogate unit, paired or not,
            // becomes one '?'.
            utf8 += '?';
            lossless = false;
        }
        else
        {
            utf8 += static_cast<char>(0xE0 | (value >> 12));
            utf8 += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return lossless;
}

bool System::WideToAsciiString(std::u16string_view wide, String& ascii)
{
    std::string converted;
    // On any loss the target String is left unchanged and the converted bytes are discarded.
    if (!WideToAscii(wide, converted))
    {
        return false;
    }
    // The explicit byte count makes the String take exactly the converted bytes.
    ascii = String(static_cast<int>(converted.size()), converted.data());
    return true;
}

bool System::WideToUtf8String(std::u16string_view wide, String& utf8)
{
    std::string converted;
    if (!WideToUtf8(wide, converted))
    {
        return false;
    }
    utf8 = String(static_cast<int>(converted.size()), converted.data());
    return true;
}

bool System::NarrowToWide(const char* narrow, std::u16string& wide)
{
    bool lossless = true;
    wide.clear();
    // A null input reads as empty text; conversion stops at the first zero byte.
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(narrow ? narrow : ""); *byte; ++byte)
    {
        if (*byte < 128 || IsKeptLatin1(*byte))
        {
            wide += static_cast<char16_t>(*byte);
        }
        else
        {
            wide += u'?';
            lossless = false;
        }
    }
    return lossless;
}

bool System::Utf8ToWide(const char* utf8, std::u16string& wide)
{
    bool lossless = true;
    wide.clear();
    const unsigned char* byte = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*byte)
    {
        const unsigned char lead = *byte++;
        int continuations;
        std::uint32_t value;
        // Lead bytes below 0x80 stand alone; 0x80 to 0xBF (a stray continuation) and 0xF8 upward
        // cannot start a sequence; 0xC0 to 0xDF start two bytes, 0xE0 to 0xEF three, 0xF0 to 0xF7
        // four.
        if (lead < 0x80)
        {
            wide += static_cast<char16_t>(lead);
            continue;
        }
        else if (lead < 0xC0 || lead >= 0xF8)
        {
            wide += u'?';
            lossless = false;
            continue;
        }
        else if (lead < 0xE0)
        {
            continuations = 1;
            // The lead contributes only its payload bits; each continuation then shifts in six
            // more.
            value = lead & 0x1F;
        }
        else if (lead < 0xF0)
        {
            continuations = 2;
            value = lead & 0x0F;
        }
        else
        {
            continuations = 3;
            value = lead & 0x07;
        }
        bool broken = false;
        bool cutByEnd = false;
        // For C3 A9 the value starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        for (int i = 0; i < continuations; ++i)
        {
            if (!*byte)
            {
                cutByEnd = true;
                break;
            }
            const unsigned char next = *byte++;
            if ((next & 0xC0) != 0x80)
            {
                broken = true;
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // A sequence cut short by the terminator ends the conversion, and its partial character
        // adds nothing to the output.
        if (cutByEnd)
        {
            break;
        }
        // Values above 0xFFFF do not fit one UTF-16 unit and surrogate values are not characters,
        // so both become '?', as do sequences broken by a non-continuation byte.
        if (broken || value > 0xFFFF || IsSurrogate(value))
        {
            wide += u'?';
            lossless = false;
        }
        else
        {
            wide += static_cast<char16_t>(value);
        }
    }
    return lossless;
}

// ---- wide formatting ----------------------------------------------------------

namespace
{

// One parsed conversion: flags as written, width and precision at -1 when absent, the length
// modifier text, and the conversion letter.
struct Conversion
{
    std::string mFlags;
    int mWidth = -1;
    int mPrecision = -1;
    std::string mLength;
    char mType = 0;
};

// Precision truncates first, then width pads with spaces, on the right when '-' is among the
// flags; width 5 with "ab" gives "   ab", and the '0' flag has no effect on text.
void AppendPadded(std::u16string& out, std::u16string_view text, const Conversion& conversion)
{
    if (conversion.mPrecision >= 0 && text.size() > static_cast<std::size_t>(conversion.mPrecision))
    {
        text = text.substr(0, static_cast<std::size_t>(conversion.mPrecision));
    }
    const std::size_t width = conversion.mWidth > 0 ? static_cast<std::size_t>(conversion.mWidth) : 0;
    const std::size_t padding = width > text.size() ? width - text.size() : 0;
    const bool left = conversion.mFlags.find('-') != std::string::npos;
    if (!left)
    {
        out.append(padding, u' ');
    }
    out.append(text);
    if (left)
    {
        out.append(padding, u' ');
    }
}

// Numbers go through the C library with the same flags, width and precision; the
// digits are ASCII, so widening them loses nothing.
template <class Value>
void AppendNumber(std::u16string& out, const Conversion& conversion, const char* length, Value value)
{
    // Rebuilds a narrow printf spec from the parsed parts with the caller's chosen length;
    // "%+6.2f" with 3.14159 rebuilds "%+6.2f" and yields " +3.14".
    std::string spec = "%" + conversion.mFlags;
    if (conversion.mWidth >= 0)
    {
        spec += std::to_string(conversion.mWidth);
    }
    if (conversion.mPrecision >= 0)
    {
        spec += "." + std::to_string(conversion.mPrecision);
    }
    spec += length;
    spec += conversion.mType;
    // The first call only measures, the second writes into a buffer one byte larger for the
    // terminator, which resize then drops; a failed or empty result appends nothing.
    const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (size <= 0)
    {
        return;
    }
    std::string digits(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), spec.c_str(), value);
    digits.resize(static_cast<std::size_t>(size));
    for (char c : digits)
    {
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
}

void AppendSigned(std::u16string& out, const Conversion& conversion, std::va_list& arguments)
{
    const std::string& length = conversion.mLength;
    // Length modifiers map to the type the argument was promoted to: ll, I64 and j read long long;
    // l, z and t read long; h and hh read int and narrow it as printf does, so 70000 with %hd
    // prints 4464.
    if (length == "ll" || length == "I64" || length == "j")
    {
        AppendNumber(out, conversion, "ll", va_arg(arguments, long long));
    }
    else if (length == "l" || length == "z" || length == "t")
    {
        AppendNumber(out, conversion, "l", va_arg(arguments, long));
    }
    else if (length == "h")
    {
        AppendNumber(out, conversion, "", static_cast<int>(static_cast<short>(va_arg(arguments, int))));
    }
    else if (length == "hh")
    {
        AppendNumber(out, conversion, "", static_cast<int>(static_cast<signed char>(va_arg(arguments, int))));
    }
    else
    {
        AppendNumber(out, conversion, "", va_arg(arguments, int));
    }
}

void AppendUnsigned(std::u16string& out, const Conversion& conversion, std::va_list& arguments)
{
    // The same mapping as AppendSigned for unsigned conversions; 0x12345 with %hx prints 2345.
    const std::string& length = conversion.mLength;
    if (length == "ll" || length == "I64" || length == "j")
    {
        AppendNumber(out, conversion, "ll", va_arg(arguments, unsigned long long));
    }
    else if (length == "l" || length == "z" || length == "t")
    {
        AppendNumber(out, conversion, "l", va_arg(arguments, unsigned long));
    }
    else if (length == "h")
    {
        AppendNumber(out, conversion, "", static_cast<unsigned>(static_cast<unsigned short>(va_arg(arguments, unsigned))));
    }
    else if (length == "hh")
    {
        AppendNumber(out, conversion, "", static_cast<unsigned>(static_cast<unsigned char>(va_arg(arguments, unsigned))));
    }
    else
    {
        AppendNumber(out, conversion, "", va_arg(arguments, unsigned));
    }
}

void AppendNarrowText(std::u16string& out, const Conversion& conversion, const char* text)
{
    std::u16string wide;
    // Narrow arguments are decoded as UTF-8, with a null pointer printed as "(null)", then padded
    // like wide text.
    System::Utf8ToWide(text ? text : "(null)", wide);
    AppendPadded(out, wide, conversion);
}

}

std::u16string System::FormatWide(const char16_t* format, ...)
{
    std::va_list arguments;
    // Variadic front end; the list is handed to FormatWideV and ended here.
    va_start(arguments, format);
    std::u16string text = FormatWideV(format, arguments);
    va_end(arguments);
    return text;
}

std::u16string System::FormatWideV(const char16_t* format, std::va_list arguments)
{
    std::u16string out;
    // A null format answers empty text without reading any argument.
    if (!format)
    {
        return out;
    }
    std::va_list args;
    // Working on a copy leaves the caller's list where it was.
    va_copy(args, arguments);
    const char16_t* p = format;
    while (*p)
    {
        if (*p != u'%')
        {
            out += *p++;
            continue;
        }
        // start marks the '%', so an unfinished or unknown conversion can be copied to the output
        // literally.
        const char16_t* start = p++;
        Conversion conversion;
        // Flags are kept in the order written and reused verbatim in the narrow spec.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        {
            conversion.mFlags += static_cast<char>(*p++);
        }
        // A '*' width reads an int argument; a negative one means left-justify with its magnitude,
        // so -4 becomes flag '-' and width 4.
        if (*p == u'*')
        {
            conversion.mWidth = va_arg(args, int);
            if (conversion.mWidth < 0)
            {
                conversion.mFlags += '-';
                conversion.mWidth = -conversion.mWidth;
            }
            ++p;
        }
        else
        {
            while (*p >= u'0' && *p <= u'9')
            {
                // Digits accumulate from -1 (absent): "12" gives 0 + 1 = 1, then 1 * 10 + 2 = 12.
                conversion.mWidth = (conversion.mWidth < 0 ? 0 : conversion.mWidth * 10) + (*p++ - u'0');
            }
        }
        if (*p == u'.')
        {
            ++p;
            // A bare '.' means precision 0, as in printf.
            conversion.mPrecision = 0;
            if (*p == u'*')
            {
                // A negative '*' precision fails the >= 0 checks downstream and so counts as
                // absent.
                conversion.mPrecision = va_arg(args, int);
                ++p;
            }
            else
            {
                while (*p >= u'0' && *p <= u'9')
                {
                    conversion.mPrecision = conversion.mPrecision * 10 + (*p++ - u'0');
                }
            }
        }
        // I64 is kept as a length that selects 64-bit arguments; I32 is skipped, leaving the
        // default int size.
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
        {
            conversion.mLength = "I64";
            p += 3;
        }
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
        {
            p += 3;
        }
        else
        {
            // The whole run is kept as one length string, so only exact matches such as "ll" or
            // "h" select a size; "w" or any other run falls back to the default types.
            while (*p == u'h' || *p == u'l' || *p == u'L' || *p == u'z' || *p == u'j' || *p == u't' || *p == u'w')
            {
                conversion.mLength += static_cast<char>(*p++);
            }
        }
        // A format ending inside a conversion is copied from the '%' on, and formatting stops.
        if (!*p)
        {
            out.append(start, p);
            break;
        }
        conversion.mType = static_cast<char>(*p++);
        // With the h modifier, s reads a narrow string and c a narrow byte; without it s reads a
        // char16_t string.
        const bool narrow = conversion.mLength == "h";
        switch (conversion.mType)
        {
        case 'd':
        case 'i':
            AppendSigned(out, conversion, args);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            AppendUnsigned(out, conversion, args);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Only L selects long double; any other length reads a double, the type floats promote
            // to.
            if (conversion.mLength == "L")
            {
                AppendNumber(out, conversion, "L", va_arg(args, long double));
            }
            else
            {
                AppendNumber(out, conversion, "", va_arg(args, double));
            }
            break;
        case 'p':
            // Pointers use the C library's %p, whose form is platform-defined.
            AppendNumber(out, conversion, "", va_arg(args, void*));
            break;
        case 'c':
        case 'C':
        {
            // Characters arrive promoted to int; C or hc keep only the low byte, while c keeps the
            // low 16 bits as one unit.
            const int value = va_arg(args, int);
            const bool narrowChar = narrow || conversion.mType == 'C';
            const char16_t unit = narrowChar ? static_cast<char16_t>(static_cast<unsigned char>(value))
                                             : static_cast<char16_t>(value);
            AppendPadded(out, std::u16string_view(&unit, 1), conversion);
            break;
        }
        case 's':
            if (narrow)
            {
                AppendNarrowText(out, conversion, va_arg(args, const char*));
            }
            else
            {
                const char16_t* text = va_arg(args, const char16_t*);
                // A null wide pointer prints "(null)", padded like any other text.
                AppendPadded(out, text ? std::u16string_view(text) : std::u16string_view(u"(null)"), conversion);
            }
            break;
        case 'S':
            // S always reads a narrow UTF-8 string, whatever the length modifier.
            AppendNarrowText(out, conversion, va_arg(args, const char*));
            break;
        case 'n':
            // The pointer argument is consumed so later arguments stay aligned, but nothing is
            // stored through it.
            va_arg(args, void*);
            break;
        case '%':
            out += u'%';
            break;
        default:
            // Unknown conversion letters are copied literally, letter included, without consuming
            // an argument.
            out.append(start, p);
            break;
        }
    }
    va_end(args);
    return out;
}

}
