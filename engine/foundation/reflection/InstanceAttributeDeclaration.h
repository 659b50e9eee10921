#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/reflection/Attribute.h"
#include "foundation/reflection/AttributeDeclaration.h"

namespace Wm3
{

// An instance attribute: one attribute object with storage of its own, carried by a
// single object, which keeps its value between calls.
class InstanceAttributeDeclaration : public AttributeDeclaration
{
public:
    // Makes the attribute when the value type is an attribute class with a factory.
    InstanceAttributeDeclaration(const String& name, const Rtti* valueType);

    // The held attribute (the object is not used); null when none was made.
    void CreateAttribute(SmartPointer<Attribute>& attribute, Object* object) override;

private:
    SmartPointer<Attribute> mAttribute;
};

}
