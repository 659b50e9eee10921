/*
 * Creates attributes for class declarations. Each call makes a new attribute of the declared kind,
 * binds it to the object's member through the binder and names it after the declaration.
 */
#include "foundation/reflection/ClassAttributeDeclaration.h"

#include "foundation/object/SmartPointer.h"
#include "foundation/reflection/Attribute.h"

namespace Wm3
{

ClassAttributeDeclaration::ClassAttributeDeclaration(const String& name, const Rtti* valueType, int index,
    MemberBinder binder, std::uint8_t flags, const String& subTypeName)
    : AttributeDeclaration(name, valueType, subTypeName), mIndex(index), mBinder(binder), mFlags(flags)
{
}

void ClassAttributeDeclaration::CreateAttribute(SmartPointer<Attribute>& attribute, Object* object)
{
    // Cleared first, so every early return hands back null.
    attribute = nullptr;
    const Rtti* valueType = GetValueType();
    if (!valueType || !mBinder || !object || !valueType->IsDerivedFrom(Attribute::ClassType()))
    {
        return;
    }
    Object* created = Object::CreateFromRtti(*valueType);
    if (!created)
    {
        return;
    }
    auto* bound = static_cast<Attribute*>(created);
    bound->BindToMember(object, mBinder(object));
    bound->SetName(GetName());
    attribute = bound;
}

}
