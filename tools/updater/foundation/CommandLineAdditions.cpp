// The updater's additions to CommandLine.
#include "foundation/application/CommandLine.h"

#include "updater/foundation/UrlEncode.h"

#include <climits>
#include <cstdlib>

namespace Wm3
{

namespace
{

// Value test for FindOption: an argument starting with '-' is the next option, not a value.
bool IsPlainValue(const char* value)
{
    return value[0] != '-';
}

bool IsPlainOrNegativeValue(const char* value)
{
    // A '-' followed by a digit is accepted, so a negative number such as "-5" can be an integer
    // option's value.
    return value[0] != '-' || (value[1] >= '0' && value[1] <= '9');
}

// The decimal number at the start of the text, held to the range of int.
int ReadDecimal(const char* text)
{
    // strtol reads only the leading digits: "12ab" gives 12, and text with none gives 0; results
    // outside int are clamped to its limits.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
    {
        return INT_MAX;
    }
    if (value < INT_MIN)
    {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}

int CommandLine::GetBoolOption(const char* name, bool& flag, int start)
{
    String value;
    const int index = FindOption(name, value, start, &IsPlainValue);
    // An option present with any value but "0" sets the flag; an absent option clears it.
    flag = index != 0 && value != String("0");
    return index;
}

bool CommandLine::IsOptionSet(const char* name)
{
    bool flag = false;
    GetBoolOption(name, flag);
    return flag;
}

int CommandLine::GetIntOption(const char* name, int& value, int start)
{
    String text;
    const int index = FindOption(name, text, start, &IsPlainOrNegativeValue);
    if (index != 0)
    {
        // An absent option leaves value as the caller set it, so it can carry a default.
        value = ReadDecimal(text.GetText());
    }
    return index;
}

int CommandLine::GetFilename(String& name, int start)
{
    for (int i = start + 1; i < mCount; ++i)
    {
        if (i >= 1 && mArguments[i][0] != '-')
        {
            name = mArguments[i];
            mUsed[static_cast<std::size_t>(i)] = true;
            return i;
        }
    }
    mMessage = "filename not found";
    return 0;
}

bool CommandLine::NextOption(int& cursor, String& name, String& value) const
{
    // Moves two arguments at a time from the cursor, skipping pairs whose first argument lacks
    // '-', and leaves the cursor after the pair found, ready for the next call.
    for (int i = cursor; i >= 0 && i + 1 < mCount; i += 2)
    {
        if (mArguments[i][0] == '-')
        {
            name = mArguments[i].GetSubstringFrom(1);
            value = mArguments[i + 1];
            cursor = i + 2;
            return true;
        }
    }
    return false;
}

String CommandLine::ToQueryString() const
{
    String query;
    if (mCount < 3)
    {
        return query;
    }
    // Arguments from index 2 are read as name-value pairs; a last name without a value is its own
    // value: "-lang de -v" gives "&lang=de&v=-v".
    for (int i = 2; i < mCount; i += 2)
    {
        const String& name = mArguments[i];
        const String& value = i + 1 < mCount ? mArguments[i + 1] : name;
        query += String("&");
        query += name[0] == '-' ? name.GetSubstringFrom(1) : name;
        query += String("=");
        query += UrlEncode(value);
    }
    return query;
}

}
