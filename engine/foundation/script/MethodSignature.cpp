/*
 * Parses signature text with character searches and splits; the first failure is logged and stops
 * the parse.
 */
#include "foundation/script/MethodSignature.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"

namespace Wm3
{

MethodSignature::MethodSignature(const String& text)
{
    if (!Parse(text))
    {
        LogError("parsing signature %s failed", text.GetText());
    }
}

bool MethodSignature::Parse(const String& text)
{
    const int open = text.FindChar('(');
    const int close = text.FindChar(')');
    // Rejects text without both brackets or with ')' before '('; only the first of each counts, so
    // text after ')' is ignored.
    if (open < 0 || close < 0 || close < open)
    {
        return false;
    }

    Array<String> words(0, 1);
    if (open > 0)
    {
        // For "void set(int i)" the text before '(' splits into "void" and "set"; a signature
        // starting with '(' yields no words and fails.
        System::Split(words, text.GetSubstring(0, open - 1), ' ', true, 0);
    }
    if (words.GetQuantity() != 2)
    {
        return false;
    }
    const ScriptTypeRef returnType = FindScriptType(words[0]);
    if (!returnType.IsKnown())
    {
        LogError("Return type %s unknown", words[0].GetText());
        return false;
    }
    // Stored before the arguments are read, so a bad argument leaves the name and return type set.
    mReturnType = returnType;
    mName = words[1];

    Array<String> parts(0, 1);
    // With "()" nothing is split, so there are no arguments.
    if (close > open + 1)
    {
        System::Split(parts, text.GetSubstring(open + 1, close - 1), ',', false, 0);
    }
    if (parts.GetQuantity() == 1 && parts[0].IsEmpty())
    {
        return true;
    }
    for (int i = 0; i < parts.GetQuantity(); ++i)
    {
        Array<String> argument(0, 1);
        System::Split(argument, System::Trim(parts[i]), ' ', true, 0);
        if (argument.GetQuantity() != 2)
        {
            LogError("Could not parse argument '%s'", parts[i].GetText());
            return false;
        }
        const ScriptTypeRef type = FindScriptType(argument[0]);
        if (!type.IsKnown())
        {
            LogError("Argument type '%s' unknown", argument[0].GetText());
            return false;
        }
        mArguments.Append(ScriptArgument{type, argument[1]});
    }
    return true;
}

}
