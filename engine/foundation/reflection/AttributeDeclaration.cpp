/*
 * Builds a declaration and resolves its script type once, either from the value type's attribute
 * class or from a named sub-type.
 */
#include "foundation/reflection/AttributeDeclaration.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3
{

AttributeDeclaration::AttributeDeclaration(const String& name, const Rtti* valueType, const String& subTypeName)
    : mName(name), mValueType(valueType)
{
    // The addresses are compared, so only the String::Null() object itself means no sub-type;
    // another string with the same text does not.
    const bool noSubType = &subTypeName == &String::Null();
    const ScriptType* scriptType = valueType ? FindScriptTypeByAttribute(*valueType) : nullptr;
    if (scriptType)
    {
        mScriptType = noSubType ? ScriptTypeRef{scriptType->GetIndex(), 0} : FindScriptType(subTypeName);
        mHasScriptType = true;
    }
    else if (!noSubType)
    {
        LogError("AttributeDeclaration::AttributeDeclaration, subTypeName not supported typeless attributes");
    }
}

AttributeDeclaration::~AttributeDeclaration() = default;

}
