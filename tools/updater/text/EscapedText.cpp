/*
 * Rewrites text so control characters appear as escape sequences instead of acting. AppendEscaped
 * writes one code and is shared by the others. EscapeControls escapes every byte below 128 that is
 * a control. ShownText also keeps tabs and line ends, folds two-byte line ends into one, and
 * catches UTF-8 C1 controls; the wide overload converts to UTF-8 first.
 */
#include "updater/text/EscapedText.h"

#include "foundation/application/System.h"

namespace Updater
{

namespace
{

bool IsControl(unsigned code)
{
    // Takes single code values: C0 controls, DEL, and the C1 range when a caller passes a decoded
    // C1 code.
    return code < 32 || code == 127 || (code >= 128 && code < 160);
}

}

void AppendEscaped(std::string& text, unsigned code)
{
    static const char digits[] = "0123456789abcdef";
    switch (code)
    {
    case '\r':
        text += "\\r";
        return;
    case '\n':
        text += "\\n";
        return;
    case '\t':
        text += "\\t";
        return;
    default:
        break;
    }
    if (IsControl(code))
    {
        text += "\\x";
        // High nibble then low nibble: code 7 gives "\x07", code 0x85 gives "\x85".
        text += digits[(code >> 4) & 15];
        text += digits[code & 15];
        return;
    }
    text += static_cast<char>(code);
}

std::string EscapeControls(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char byte : text)
    {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 128)
        {
            escaped += byte;
        }
        else
        {
            AppendEscaped(escaped, code);
        }
    }
    return escaped;
}

std::string ShownText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto code = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Checked before the single-character cases, so "\r\n" or "\n\r" becomes one "\n" and the
        // second byte is skipped; a lone '\r' falls through and is escaped.
        if ((code == '\r' && next == '\n') || (code == '\n' && next == '\r'))
        {
            shown += '\n';
            ++i;
        }
        else if (code == '\n' || code == '\t')
        {
            shown += static_cast<char>(code);
        }
        else if (code == 0xC2 && next >= 0x80 && next < 0xA0)
        {
            // A C1 control in UTF-8.
            AppendEscaped(shown, next);
            // The lead byte 0xC2 is dropped and its second byte is written as the escape, so
            // U+0085 shows as "\x85".
            ++i;
        }
        else if (code >= 128)
        {
            shown += static_cast<char>(code);
        }
        else
        {
            AppendEscaped(shown, code);
        }
    }
    return shown;
}

std::string ShownText(std::u16string_view text)
{
    std::string utf8;
    Wm3::System::WideToUtf8(text, utf8);
    return ShownText(std::string_view(utf8));
}

}
