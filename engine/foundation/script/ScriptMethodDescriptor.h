#pragma once

#include "foundation/script/MethodSignature.h"
#include "foundation/object/Rtti.h"

namespace Wm3
{

// The record of one script-callable method: its number in the global method list,
// its native function (the key of the method registry), whether it is called
// without an object, and its parsed signature. The script host that calls the
// methods is outside the engine; the engine only registers them.
class ScriptMethodDescriptor
{
public:
    ScriptMethodDescriptor(int id, ScriptFunction function, bool isStatic, const String& signature);
    ScriptMethodDescriptor(const ScriptMethodDescriptor&) = delete;
    ScriptMethodDescriptor& operator=(const ScriptMethodDescriptor&) = delete;

    int GetId() const { return mId; }
    ScriptFunction GetFunction() const { return mFunction; }
    bool IsStatic() const { return mStatic; }
    const MethodSignature& GetSignature() const { return mSignature; }

    // Makes and lists the descriptor of a function not registered before and answers
    // it; answers null for a function already registered. A signature that does not
    // parse is logged and the method still registered with what was parsed.
    static const ScriptMethodDescriptor* Register(ScriptFunction function, const String& signature, bool isStatic);
    // The descriptor registered for the function, or null.
    static const ScriptMethodDescriptor* Find(ScriptFunction function);
    // Every registered method in registration order; a method's id is its position.
    static int GetQuantity();
    static const ScriptMethodDescriptor* Get(int id);

private:
    int mId;
    ScriptFunction mFunction;
    bool mStatic;
    MethodSignature mSignature;
};

}
