/*
 * Keeps each descriptor in a table keyed by native function, for Find and duplicate checks, and in
 * a list whose positions are the ids.
 */
#include "foundation/script/ScriptMethodDescriptor.h"

#include "foundation/core/HashTable.h"

namespace Wm3
{

namespace
{

// Both built on first use and never destroyed; descriptors live as long.
HashTable<ScriptFunction, const ScriptMethodDescriptor*>& Registry()
{
    static auto* sRegistry = new HashTable<ScriptFunction, const ScriptMethodDescriptor*>(128);
    return *sRegistry;
}

Array<const ScriptMethodDescriptor*>& MethodList()
{
    static auto* sList = new Array<const ScriptMethodDescriptor*>(0, 1);
    return *sList;
}

}

ScriptMethodDescriptor::ScriptMethodDescriptor(int id, ScriptFunction function, bool isStatic,
    const String& signature)
    : mId(id), mFunction(function), mStatic(isStatic), mSignature(signature)
{
}

const ScriptMethodDescriptor* ScriptMethodDescriptor::Register(ScriptFunction function, const String& signature,
    bool isStatic)
{
    HashTable<ScriptFunction, const ScriptMethodDescriptor*>& registry = Registry();
    // Checked first, so a repeat neither makes a descriptor nor uses up an id.
    if (registry.Find(function))
    {
        return nullptr;
    }
    Array<const ScriptMethodDescriptor*>& list = MethodList();
    // The id is the list length before the append: the third function registered gets id 2, which
    // Get(2) answers.
    auto* descriptor = new ScriptMethodDescriptor(list.GetQuantity(), function, isStatic, signature);
    list.Append(descriptor);
    registry.Insert(function, descriptor);
    return descriptor;
}

const ScriptMethodDescriptor* ScriptMethodDescriptor::Find(ScriptFunction function)
{
    // Find answers a pointer to the stored entry, or null when the function is absent.
    const ScriptMethodDescriptor* const* descriptor = Registry().Find(function);
    return descriptor ? *descriptor : nullptr;
}

int ScriptMethodDescriptor::GetQuantity()
{
    return MethodList().GetQuantity();
}

const ScriptMethodDescriptor* ScriptMethodDescriptor::Get(int id)
{
    const Array<const ScriptMethodDescriptor*>& list = MethodList();
    // Negative or too large ids give null instead of reading outside the list.
    return id >= 0 && id < list.GetQuantity() ? list[id] : nullptr;
}

}
