/*
 * Encodes a list of strings as one ';'-separated text and decodes it back. EscapeField replaces
 * the separator and other reserved characters with a backslash and a two-digit decimal code, so no
 * field holds a bare ';'. JoinFields escapes and joins. SplitFields cuts at each ';' and runs
 * UnescapeField on every piece, which accepts only the codes that escaping produces.
 */
#include "updater/watchdog/FieldList.h"

namespace Updater
{

namespace
{

// EscapeField and UnescapeField both use this set, so the two directions stay in step.
constexpr char EscapedCharacters[] = {'\n', '&', ';', '=', '\\'};

}

Wm3::String EscapeField(const Wm3::String& text)
{
    Wm3::String escaped;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char character = text[i];
        bool special = false;
        for (char escapedCharacter : EscapedCharacters)
        {
            special = special || character == escapedCharacter;
        }
        if (special)
        {
            const int code = static_cast<unsigned char>(character);
            escaped += '\\';
            // Tens digit then units digit: ';' (59) becomes "\59".
            escaped += static_cast<char>('0' + code / 10);
            escaped += static_cast<char>('0' + code % 10);
        }
        else
        {
            escaped += character;
        }
    }
    return escaped;
}

bool UnescapeField(Wm3::String& field, const Wm3::String& text)
{
    field = Wm3::String();
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] != '\\')
        {
            field += text[i];
            continue;
        }
        // A backslash needs two characters after it: "ab\5" ends too early and fails.
        if (i + 2 >= text.GetLength())
        {
            return false;
        }
        const char high = text[i + 1];
        const char low = text[i + 2];
        if (high < '0' || high > '9' || low < '0' || low > '9')
        {
            return false;
        }
        // "\92" gives 92, a backslash; "\65" is a number but not in the set, so it fails instead
        // of decoding to 'A'.
        const int code = (high - '0') * 10 + (low - '0');
        bool known = false;
        for (char escapedCharacter : EscapedCharacters)
        {
            known = known || code == static_cast<unsigned char>(escapedCharacter);
        }
        if (!known)
        {
            return false;
        }
        field += static_cast<char>(code);
        // Together with the loop's own increment, this steps over all three characters of the
        // escape.
        i += 2;
    }
    return true;
}

bool SplitFields(std::vector<Wm3::String>& fields, const Wm3::String& text)
{
    fields.clear();
    // Without this, an empty text would give one empty field; here it gives none.
    if (text.IsEmpty())
    {
        return true;
    }
    bool decoded = true;
    int start = 0;
    for (;;)
    {
        const int separator = text.FindChar(';', start);
        const int end = separator < 0 ? text.GetLength() : separator;
        Wm3::String field;
        // UnescapeField runs before the && test, so every part is decoded and kept even after a
        // failure, and decoded stays false once any part fails. For "a;\9" the second part fails,
        // and the call returns false with the fields "a" and "".
        decoded = UnescapeField(field, Wm3::String(end - start, text.GetText() + start)) && decoded;
        fields.push_back(field);
        if (separator < 0)
        {
            return decoded;
        }
        start = separator + 1;
    }
}

Wm3::String JoinFields(const std::vector<Wm3::String>& fields)
{
    Wm3::String joined;
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        if (i > 0)
        {
            joined += ';';
        }
        joined += EscapeField(fields[i]);
    }
    return joined;
}

}
