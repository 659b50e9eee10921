/*
 * An instance declaration makes its single attribute once, in the constructor, with storage of its
 * own from AllocateValue. CreateAttribute hands out that attribute and ignores the object; it
 * stays null when the value type is not an attribute class.
 */
#include "foundation/reflection/InstanceAttributeDeclaration.h"

namespace Wm3
{

InstanceAttributeDeclaration::InstanceAttributeDeclaration(const String& name, const Rtti* valueType)
    : AttributeDeclaration(name, valueType)
{
    if (!valueType || !valueType->IsDerivedFrom(Attribute::ClassType()))
    {
        return;
    }
    if (Object* created = Object::CreateFromRtti(*valueType))
    {
        mAttribute = static_cast<Attribute*>(created);
        mAttribute->SetName(name);
        mAttribute->AllocateValue();
    }
}

void InstanceAttributeDeclaration::CreateAttribute(SmartPointer<Attribute>& attribute, Object*)
{
    attribute = mAttribute;
}

}
