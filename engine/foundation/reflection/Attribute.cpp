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

bool Attribute::IsObjectReference() const
{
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
    if (!mVariableSize && !other.mVariableSize && mValueSize == other.mValueSize && mTypeText == other.mTypeText)
    {
        std::memcpy(mValue, other.mValue, static_cast<std::size_t>(mValueSize));
    }
}

bool Attribute::Equals(const Attribute& other) const
{
    return !mVariableSize && !other.mVariableSize && mValueSize == other.mValueSize && mTypeText == other.mTypeText
        && std::memcmp(mValue, other.mValue, static_cast<std::size_t>(mValueSize)) == 0;
}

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
