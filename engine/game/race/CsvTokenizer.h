#pragma once

#include <string>
#include <string_view>

namespace Wm3
{

// Splits one wide CSV record into fields. Fields are separated by the separator;
// a field may hold a nested record in brackets, whose separators do not split it.
// A closing bracket outside any brackets ends a field like a separator, so "1,2),3"
// reads 1, 2, an empty field and 3; an opening bracket that is never closed makes
// the rest of the text one field. A record text that starts with '(' loses its first
// and its last character, whatever the last one is: "(a,b" reads a and nothing more.
class CsvTokenizer
{
public:
    CsvTokenizer(std::u16string_view text, char16_t separator, char16_t openingBracket, char16_t closingBracket);

    // The next field; empty once the record text is used up.
    std::u16string NextToken();
    // The next field as a number (ToInt).
    int NextInt();
    // True once every character of the record text has been read.
    bool AtEnd() const { return mPosition >= mText.size(); }

    // The number the text starts with: blanks skipped, then an optional sign and the
    // leading decimal digits; 0 without digits. Values past the int range saturate.
    static int ToInt(std::u16string_view text);

private:
    char16_t mSeparator;
    char16_t mOpeningBracket;
    char16_t mClosingBracket;
    std::u16string mText;
    std::size_t mPosition = 0;
};

}
