/*
 * Describes a value by its size, a variable-size flag and a type text, and points either at a
 * member of a bound object or at storage that is not bound. Values are copied and compared byte by
 * byte, and only for fixed-size values of equal size and the same type text.
 */
#include "foundation/reflection/Attribute.h"

#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Attribute, Object, "Wm3.Attribute");
WM3_IMPLEMENT_REGISTRATION(Attribute);

Attribute::Attribute(int valueSize, bool variableSize, const char* typeText)
    : mValueSize(valueSize), mVariableSize(variableSize), mTypeText(typeText)
{
}

void Attribute::SetValuePointer(void* value)
{
    // Clearing the binding makes GetValueHolder answer the attribute itself.
    mBoundObject = nullptr;
    mValue = value;
}

void Attribute::BindToMember(Object* object, void* member)
{
    mBoundObject = object;
    mValue = member;
}

void Attribute::SetOwnStorage(void* storage)
{
    mOwnStorage = storage;
    // The own storage also becomes the value pointer, unbound.
    SetValuePointer(storage);
}

Object* Attribute::GetValueHolder()
{
    Object* object = mBoundObject;
    return object ? object : this;
}

bool Attribute::IsObjectReference() const
{
    // This compares the text's contents. CopyValue and Equals compare the type text pointers
    // instead, so equal texts at different addresses count as different types there.
    return std::strcmp(mTypeText, "Object") == 0;
}

void Attribute::AllocateValue()
{
    mOwnsValue = true;
}

int Attribute::GetValueSize() const
{
    return mValueSize;
}

void Attribute::CopyValue(const Attribute& other)
{
    // When any condition fails, the call does nothing, and nothing reports that.
    if (!mVariableSize && !other.mVariableSize && mValueSize == other.mValueSize && mTypeText == other.mTypeText
        && !HasLostObject())
    {
        std::memcpy(GetValuePointer(), other.GetValuePointer(), static_cast<std::size_t>(mValueSize));
    }
}

bool Attribute::Equals(const Attribute& other) const
{
    return !mVariableSize && !other.mVariableSize && mValueSize == other.mValueSize && mTypeText == other.mTypeText
        && std::memcmp(GetValuePointer(), other.GetValuePointer(), static_cast<std::size_t>(mValueSize)) == 0;
}

// The base attribute streams nothing.
void Attribute::RegisterValue(Stream&, Object*, const String*)
{
}

void Attribute::LoadValue(Stream&, LinkRecord&)
{
}

void Attribute::SaveValue(Stream&) const
{
}

}
