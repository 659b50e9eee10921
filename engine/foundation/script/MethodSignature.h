#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/script/ScriptType.h"

namespace Wm3
{

// One typed argument of a script method signature.
struct ScriptArgument
{
    ScriptTypeRef mType;
    String mName;
};

// A script method's C-like signature, such as "void set(int i)", parsed into its
// return type, its name and its typed arguments against the script value types.
class MethodSignature
{
public:
    // Parses the text; a failure is logged ("parsing signature %s failed") and
    // whatever was filled in before it stays.
    explicit MethodSignature(const String& text);

    // Exactly two words before the first '(' (return type and name) and, between it
    // and the first ')', comma-separated arguments of exactly two words each (type
    // and name), every type a known script value type. Unknown types and malformed
    // arguments are logged by name.
    [[nodiscard]] bool Parse(const String& text);

    const String& GetName() const { return mName; }
    ScriptTypeRef GetReturnType() const { return mReturnType; }
    const Array<ScriptArgument>& GetArguments() const { return mArguments; }

private:
    String mName;
    ScriptTypeRef mReturnType;
    Array<ScriptArgument> mArguments{0, 1};
};

}
