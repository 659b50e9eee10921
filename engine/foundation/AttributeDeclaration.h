#pragma once

#include "foundation/String.h"

namespace Wm3
{

class Attribute;
class Object;
class Rtti;
template <class T> class SmartPointer;

// Describes one reflected attribute: its name and the record of the Attribute
// class that holds its values. Type records own their class attributes' declarations
// and objects their instance attributes' declarations; each kind knows how to give
// out the attribute object for a given object.
class AttributeDeclaration
{
public:
    AttributeDeclaration(const String& name, const Rtti* valueType);
    AttributeDeclaration(const AttributeDeclaration&) = delete;
    AttributeDeclaration& operator=(const AttributeDeclaration&) = delete;
    virtual ~AttributeDeclaration();

    // The attribute object bound to the object, held by one reference, or null.
    virtual void CreateAttribute(SmartPointer<Attribute>& attribute, Object* object) = 0;

    const String& GetName() const { return mName; }
    const Rtti* GetValueType() const { return mValueType; }

private:
    String mName;
    const Rtti* mValueType;
};

}
