#pragma once

#include "foundation/AttributeDeclaration.h"

#include <cstdint>

namespace Wm3
{

// A class attribute: binds an attribute object to a member of any object of the
// class. The index is the attribute's number within its class, unique among the
// record's own declarations; the flags are written to object files.
class ClassAttributeDeclaration : public AttributeDeclaration
{
public:
    ClassAttributeDeclaration(const String& name, const Rtti* valueType, int index, int memberOffset,
        std::uint8_t flags);

    int GetIndex() const { return mIndex; }
    int GetMemberOffset() const { return mMemberOffset; }
    std::uint8_t GetFlags() const { return mFlags; }

private:
    int mIndex;
    int mMemberOffset;
    std::uint8_t mFlags;
};

}
