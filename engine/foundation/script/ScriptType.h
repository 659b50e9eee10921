#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

class Rtti;

// A reference to a script value type: the type's index in the table and the
// position of the alias that named it (-1 for the type's own name). (-1, -1) means
// unknown.
struct ScriptTypeRef
{
    int mType = -1;
    int mAlias = -1;

    bool IsKnown() const { return mType >= 0; }
    bool operator==(const ScriptTypeRef& other) const = default;
};

// A value type that script method signatures and attribute declarations may name,
// identified by its index in the one global table. The table is filled by
// priority-0 initializers of Main, before any class declares methods or attributes,
// and never shrinks.
class ScriptType
{
public:
    enum ValueClass
    {
        VALUE_NONE = 0,
        VALUE_INTEGER = 1,
        VALUE_FLOAT = 2,
        VALUE_REFERENCE = 3
    };

    ScriptType() = default;
    ScriptType(int index, const String& name, int wordCount, int valueClass, const Rtti* attributeType);

    int GetIndex() const { return mIndex; }
    const String& GetName() const { return mName; }
    // Size of a value in 32-bit words.
    int GetWordCount() const { return mWordCount; }
    int GetValueClass() const { return mValueClass; }
    // Further names that denote this type.
    const Array<String>& GetAliases() const { return mAliases; }
    void AddAlias(const String& alias) { mAliases.Append(alias); }
    // The Attribute class that holds values of this type, or null.
    const Rtti* GetAttributeType() const { return mAttributeType; }

private:
    int mIndex = -1;
    String mName;
    int mWordCount = 0;
    int mValueClass = VALUE_NONE;
    Array<String> mAliases;
    const Rtti* mAttributeType = nullptr;
};

// Appends a type with the next index and no aliases; answers the index.
int AddScriptType(const String& name, int wordCount, int valueClass, const Rtti* attributeType);
// The priority-0 initializer: "void", "bool", "int", "float", "double", "String" and
// "Wm3.Object" (indices 0 to 6), every registered type name as an alias of
// "Wm3.Object", then "Wm3.Vector3f" (index 7).
void BuildScriptTypes();
// The first type, in index order, whose name or one of whose aliases equals the
// name (exact comparison); (-1, -1) when none does.
ScriptTypeRef FindScriptType(const String& name);
// The first type whose attribute class is the record, or null.
const ScriptType* FindScriptTypeByAttribute(const Rtti& attributeType);
int GetScriptTypeQuantity();
// The type at the index, which must be below GetScriptTypeQuantity.
const ScriptType& GetScriptType(int index);

}
