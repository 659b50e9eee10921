#pragma once

#include "foundation/core/String.h"
#include "foundation/script/ScriptType.h"

namespace Wm3
{

class Attribute;
class Object;
class Rtti;
template <class T> class SmartPointer;

// Describes one reflected attribute: its name, the record of the Attribute class
// that holds its values and the script value type of those values. Type records own
// their class attributes' declarations and objects their instance attributes'
// declarations; each kind knows how to give out the attribute object for a given
// object.
class AttributeDeclaration
{
public:
    // The script type is the one whose attribute class is the value type, or, with a
    // sub-type other than String::Null() (recognised by identity), the script type
    // of that name. A sub-type for a value type that no script type holds is logged.
    AttributeDeclaration(const String& name, const Rtti* valueType, const String& subTypeName = String::Null());
    AttributeDeclaration(const AttributeDeclaration&) = delete;
    AttributeDeclaration& operator=(const AttributeDeclaration&) = delete;
    virtual ~AttributeDeclaration();

    // The attribute object bound to the object, held by one reference, or null.
    virtual void CreateAttribute(SmartPointer<Attribute>& attribute, Object* object) = 0;

    const String& GetName() const { return mName; }
    const Rtti* GetValueType() const { return mValueType; }
    // Null when no script type holds the value type.
    const ScriptTypeRef* GetScriptType() const { return mHasScriptType ? &mScriptType : nullptr; }

private:
    String mName;
    ScriptTypeRef mScriptType;
    bool mHasScriptType = false;
    const Rtti* mValueType;
};

}
