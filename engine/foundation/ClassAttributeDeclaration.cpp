/*
 * Constructs a class attribute declaration, keeping its index, member offset and flags beside the
 * base's name and value type.
 */
#include "foundation/ClassAttributeDeclaration.h"

namespace Wm3
{

ClassAttributeDeclaration::ClassAttributeDeclaration(const String& name, const Rtti* valueType, int index,
    int memberOffset, std::uint8_t flags)
    : AttributeDeclaration(name, valueType), mIndex(index), mMemberOffset(memberOffset), mFlags(flags)
{
}

}
