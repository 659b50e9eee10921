/*
 * Constructs and destroys the abstract base that pairs an attribute's name with its value type
 * record.
 */
#include "foundation/AttributeDeclaration.h"

namespace Wm3
{

// The value type record is kept by pointer only; this class never deletes it.
AttributeDeclaration::AttributeDeclaration(const String& name, const Rtti* valueType)
    : mName(name), mValueType(valueType)
{
}

AttributeDeclaration::~AttributeDeclaration() = default;

}
