// The updater's additions to String.
#include "foundation/core/String.h"

#include <cstring>

namespace Wm3
{

bool String::operator<(const String& other) const
{
    // Compares bytes as strcmp does, so upper case sorts before lower case ("B" < "a").
    return std::strcmp(GetText(), other.GetText()) < 0;
}

bool String::StartsWithNoCase(const String& prefix) const
{
    if (prefix.GetLength() > GetLength())
    {
        return false;
    }
    for (int i = 0; i < prefix.GetLength(); ++i)
    {
        char a = (*this)[i];
        char b = prefix[i];
        // Only ASCII letters are folded; other bytes must match exactly.
        if (a >= 'A' && a <= 'Z')
        {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z')
        {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b)
        {
            return false;
        }
    }
    return true;
}

int String::FindLastChar(char character, int start) const
{
    // An empty string or a start outside it returns -1 at once; otherwise the search runs
    // backwards and stops at start.
    if (start < 0 || start >= GetLength())
    {
        return -1;
    }
    for (int i = GetLength() - 1; i >= start; --i)
    {
        if ((*this)[i] == character)
        {
            return i;
        }
    }
    return -1;
}

}
