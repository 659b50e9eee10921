/*
 * Walks one record text left to right. NextToken scans to the next separator outside brackets and
 * steps past it, NextInt converts that field with ToInt, and AtEnd reports when the text is used
 * up. Bracket depth starts at 0 on each call.
 */
#include "game/race/CsvTokenizer.h"

#include <climits>
#include <cstdint>

namespace Wm3
{

CsvTokenizer::CsvTokenizer(std::u16string_view text, char16_t separator, char16_t openingBracket,
    char16_t closingBracket)
    : mSeparator(separator),
      mOpeningBracket(openingBracket),
      mClosingBracket(closingBracket),
      mText(text.size() > 1 && text.front() == u'(' ? text.substr(1, text.size() - 2) : text)
{
}

std::u16string CsvTokenizer::NextToken()
{
    if (AtEnd())
    {
        return std::u16string();
    }
    const std::size_t start = mPosition;
    std::size_t end = start;
    int depth = 0;
    // For "a,(b,c),d" the scan from position 2 raises depth to 1 at '(', passes the inner ',',
    // drops back to 0 at ')', and stops at the next ',', giving "(b,c)".
    for (; end < mText.size(); ++end)
    {
        const char16_t c = mText[end];
        if (depth == 0 && (c == mSeparator || c == mClosingBracket))
        {
            break;
        }
        if (c == mOpeningBracket)
        {
            ++depth;
        }
        else if (c == mClosingBracket)
        {
            --depth;
        }
    }
    // Skips the character that ended the field. At the end of the text this goes past the size,
    // which AtEnd treats as used up.
    mPosition = end + 1;
    return mText.substr(start, end - start);
}

int CsvTokenizer::NextInt()
{
    return ToInt(NextToken());
}

int CsvTokenizer::ToInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    // The negative limit is 2147483648, one past INT_MAX, so "-3000000000" saturates to INT_MIN
    // and "3000000000" to INT_MAX.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + (text[i] - u'0');
        if (value > limit)
        {
            value = limit;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

}
