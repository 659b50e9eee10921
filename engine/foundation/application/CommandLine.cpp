/*
 * Splits a command line into arguments with System::Strtok and answers option lookups. A lookup
 * that succeeds marks the matched option and its value in a parallel array of used flags. Only
 * FindOption does the search; GetOption supplies its test of the value.
 */
#include "foundation/application/CommandLine.h"

#include "foundation/application/System.h"

#include <cstring>
#include <vector>

namespace Wm3
{

CommandLine::CommandLine(const char* text)
{
    if (!text || !*text)
    {
        return;
    }
    // Strtok writes NULs into the text it splits, so it works on a copy that keeps the terminator.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    std::vector<const char*> tokens;
    char* cursor = nullptr;
    for (char* token = System::Strtok(copy.data(), " \t\r\n", &cursor); token;
         token = System::Strtok(nullptr, " \t\r\n", &cursor))
    {
        tokens.push_back(token);
    }
    // A text made only of separators yields no tokens, so the count is 1. Argument 0 is then the
    // whole blank text, because Strtok wrote nothing into it.
    mCount = static_cast<int>(tokens.size()) + 1;
    mArguments.SetQuantity(mCount);
    // The split copy read from its start ends with the first argument.
    mArguments[0] = String(copy.data());
    for (int i = 1; i < mCount; ++i)
    {
        mArguments[i] = String(tokens[static_cast<std::size_t>(i - 1)]);
    }
    // Value-initialized, so every argument starts unused.
    mUsed = std::make_unique<bool[]>(static_cast<std::size_t>(mCount) + 1);
}

bool CommandLine::IsUsed(int index) const
{
    return index >= 0 && index < mCount && mUsed[static_cast<std::size_t>(index)];
}

int CommandLine::GetOption(const char* name, String& value, int start)
{
    return FindOption(name, value, start, [](const char* candidate) { return candidate[0] != '-'; });
}

int CommandLine::FindOption(const char* name, String& value, int start, bool (*acceptsValue)(const char* value))
{
    // With start 0 the scan begins at argument 1. With start 3 (an option found at 3, its value at
    // 4) it resumes at 5.
    for (int i = start == 0 ? 1 : start + 2; i < mCount; ++i)
    {
        const char* argument = mArguments[i].GetText();
        if (argument[0] != '-' || std::strcmp(argument + 1, name) != 0)
        {
            continue;
        }
        // The first argument with the matching name decides. When it has no acceptable value the
        // lookup fails there and does not try a later occurrence.
        if (i + 1 >= mCount || !acceptsValue(mArguments[i + 1].GetText()))
        {
            mMessage = "option requires an argument";
            return 0;
        }
        value = mArguments[i + 1];
        mUsed[static_cast<std::size_t>(i)] = true;
        mUsed[static_cast<std::size_t>(i) + 1] = true;
        return i;
    }
    mMessage = "option not found";
    return 0;
}

}
