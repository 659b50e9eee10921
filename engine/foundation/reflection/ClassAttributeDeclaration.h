#pragma once

#include "foundation/object/Rtti.h"
#include "foundation/reflection/AttributeDeclaration.h"

#include <cstdint>

namespace Wm3
{

// A class attribute: binds a new attribute object to a member of any object of the
// class, through the binder that gives the member's address. The index is the
// attribute's number within its class, unique among the record's own declarations
// and written to object files, which pair saved values with declarations by it; the
// flags are written to object files too.
class ClassAttributeDeclaration : public AttributeDeclaration
{
public:
    ClassAttributeDeclaration(const String& name, const Rtti* valueType, int index, MemberBinder binder,
        std::uint8_t flags, const String& subTypeName = String::Null());

    // A new attribute of the value type bound to the object's member; null when the
    // value type is not an attribute class with a factory or there is no binder.
    void CreateAttribute(SmartPointer<Attribute>& attribute, Object* object) override;

    int GetIndex() const { return mIndex; }
    MemberBinder GetBinder() const { return mBinder; }
    std::uint8_t GetFlags() const { return mFlags; }

private:
    int mIndex;
    MemberBinder mBinder;
    std::uint8_t mFlags;
};

template <class MemberPointer>
struct MemberPointerClass;

template <class Member, class Class>
struct MemberPointerClass<Member Class::*>
{
    using Type = Class;
};

// The binder of a member for an attribute kind: the member's address as the kind's
// value pointer. Kind::BindValue accepts only members of the kind's value type.
template <class Kind, auto Member>
void* BindMember(Object* object)
{
    using Class = typename MemberPointerClass<decltype(Member)>::Type;
    return Kind::BindValue(static_cast<Class*>(object)->*Member);
}

// Declares a class attribute of kind Kind on the member, e.g. in a class's
// DeclareAttributes:
//
//     DeclareClassAttribute<AttributeInt, &MatchData::mNumPlayers>(ClassType(), "NumPlayers", 0);
template <class Kind, auto Member>
bool DeclareClassAttribute(Rtti& type, const char* name, int index, std::uint8_t flags = 2,
    const String& subTypeName = String::Null())
{
    return type.RegisterClassAttribute(name, Kind::ClassType(), index, &BindMember<Kind, Member>, flags, subTypeName);
}

}
