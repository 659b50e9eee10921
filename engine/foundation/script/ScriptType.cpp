/*
 * Holds the script value types in one never-destroyed array whose positions are the indices;
 * BuildScriptTypes fills it in a fixed order, and lookups scan it linearly, by name and alias or
 * by attribute class pointer.
 */
#include "foundation/script/ScriptType.h"

#include "foundation/object/Rtti.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector3f.h"

namespace Wm3
{

namespace
{

// Built on first use and never destroyed.
Array<ScriptType>& ScriptTypes()
{
    static Array<ScriptType>* sTypes = new Array<ScriptType>(0, 1);
    return *sTypes;
}

}

ScriptType::ScriptType(int index, const String& name, int wordCount, int valueClass, const Rtti* attributeType)
    : mIndex(index),
      mName(name),
      mWordCount(wordCount),
      mValueClass(valueClass),
      mAliases(0, 1),
      mAttributeType(attributeType)
{
}

int AddScriptType(const String& name, int wordCount, int valueClass, const Rtti* attributeType)
{
    Array<ScriptType>& types = ScriptTypes();
    // The index is the count before the append, so it equals the position: "void" gets 0 and
    // "Wm3.Object", the seventh, gets 6.
    const int index = types.GetQuantity();
    types.Append(ScriptType(index, name, wordCount, valueClass, attributeType));
    return index;
}

void BuildScriptTypes()
{
    AddScriptType("void", 0, ScriptType::VALUE_NONE, nullptr);
    AddScriptType("bool", 1, ScriptType::VALUE_INTEGER, &AttributeBool::ClassType());
    AddScriptType("int", 1, ScriptType::VALUE_INTEGER, &AttributeInt::ClassType());
    AddScriptType("float", 1, ScriptType::VALUE_FLOAT, &AttributeFloat::ClassType());
    // A double takes two 32-bit words, void none, and every other type one, references included.
    AddScriptType("double", 2, ScriptType::VALUE_FLOAT, &AttributeDouble::ClassType());
    AddScriptType("String", 1, ScriptType::VALUE_REFERENCE, &AttributeString::ClassType());
    const int object = AddScriptType("Wm3.Object", 1, ScriptType::VALUE_REFERENCE, &AttributeObject::ClassType());
    ScriptType& objectType = ScriptTypes()[object];
    // Every type record known at this moment becomes an alias, so a registered class name such as
    // "Wm3.Vector2fArray" resolves to type 6 with that name's alias position; records registered
    // later are not aliases.
    for (const Rtti* record = Rtti::GetFirstRtti(); record; record = Rtti::GetNextRtti())
    {
        objectType.AddAlias(String(record->GetName()));
    }
    // Added here rather than by an initializer of its own, so that its index is 7
    // whatever order the files' static initializers queued them in.
    AddScriptType("Wm3.Vector3f", 1, ScriptType::VALUE_REFERENCE, &AttributeVector3f::ClassType());
}

ScriptTypeRef FindScriptType(const String& name)
{
    const Array<ScriptType>& types = ScriptTypes();
    for (int i = 0; i < types.GetQuantity(); ++i)
    {
        const ScriptType& type = types[i];
        // Per type the own name is compared before the aliases, and types go in index order, so
        // the lowest index that matches wins.
        if (type.GetName() == name)
        {
            return {i, -1};
        }
        const Array<String>& aliases = type.GetAliases();
        for (int alias = 0; alias < aliases.GetQuantity(); ++alias)
        {
            if (aliases[alias] == name)
            {
                return {i, alias};
            }
        }
    }
    return {};
}

const ScriptType* FindScriptTypeByAttribute(const Rtti& attributeType)
{
    const Array<ScriptType>& types = ScriptTypes();
    for (int i = 0; i < types.GetQuantity(); ++i)
    {
        // Records are compared by address; a null attribute type, as with void, can never match
        // since the argument is a reference.
        if (types[i].GetAttributeType() == &attributeType)
        {
            return &types[i];
        }
    }
    return nullptr;
}

int GetScriptTypeQuantity()
{
    return ScriptTypes().GetQuantity();
}

const ScriptType& GetScriptType(int index)
{
    return ScriptTypes()[index];
}

}
