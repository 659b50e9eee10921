#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

#include <memory>

namespace Wm3
{

// The program's command line split into arguments, with option lookups. An option
// is a dash and its name as one argument followed by its value, the next argument,
// which must not begin with a dash; names are case-sensitive. A successful lookup
// marks the option and its value as used.
//
// Arguments are separated by blanks, tabs, carriage returns and line feeds. An
// argument that begins with a double quote runs on over separators up to a separator
// that directly follows a double quote, and arrives without its quotes (its last
// character is dropped); a quote inside other arguments is an ordinary character.
class CommandLine
{
public:
    explicit CommandLine(const char* text);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // The number of arguments + 1; 0 for an empty or null text.
    int GetCount() const { return mCount; }
    // Argument 0 is the text from its start to the end of the first argument
    // (leading blanks included); 1 .. count - 1 are the arguments in order.
    const String& GetArgument(int index) const { return mArguments[index]; }
    const Array<String>& GetArguments() const { return mArguments; }
    bool IsUsed(int index) const;

    // Looks for "-name" from argument 1 (start 0) or from start + 2, so that the index
    // a lookup answered finds the next occurrence. Answers the option's index and
    // copies its value; answers 0 and leaves the value alone when the option is
    // missing ("option not found") or has no value ("option requires an argument").
    int GetOption(const char* name, String& value, int start = 0);
    // The updater's build only; its sources define these. No value range applies.
    // The lookup of GetOption; the flag is true unless the value is exactly "0",
    // and false when the lookup fails.
    int GetBoolOption(const char* name, bool& flag, int start = 0);
    // Whether the option is present with a value other than "0".
    bool IsOptionSet(const char* name);
    // The lookup of GetOption, except that a value of '-' and a digit (a negative
    // number) is accepted; the value is read as a decimal number.
    int GetIntOption(const char* name, int& value, int start = 0);
    // The first argument from start + 1 on that does not begin with '-' (an option's
    // value counts); marks it used and answers its index, or 0 with "filename not
    // found".
    int GetFilename(String& name, int start = 0);
    // From the cursor on, in steps of two, the first argument that begins with '-'
    // and has an argument after it: its name without the dash and that value; the
    // cursor moves past both. False when the arguments end.
    bool NextOption(int& cursor, String& name, String& value) const;
    // "&name=value" for the argument pairs (2, 3), (4, 5), ..., each name without one
    // leading '-' and each value URL-encoded; an odd last argument is paired with
    // itself. Empty for fewer than three arguments.
    String ToQueryString() const;

    // The reason of the last failed lookup; null before the first failure.
    const char* GetMessage() const { return mMessage; }

private:
    // Marks the option and its value used when the value passes the test.
    int FindOption(const char* name, String& value, int start, bool (*acceptsValue)(const char* value));

    int mCount = 0;
    Array<String> mArguments;
    std::unique_ptr<bool[]> mUsed;
    const char* mMessage = nullptr;
};

}
