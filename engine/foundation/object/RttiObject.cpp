/*
 * Defines the root record "Wm3.RttiObject", built on first use and touched during static
 * initialization so the table holds it.
 */
#include "foundation/object/RttiObject.h"

namespace Wm3
{

Rtti& RttiObject::ClassType()
{
    static Rtti sType("Wm3.RttiObject", nullptr);
    return sType;
}

[[maybe_unused]] static const Rtti& gsRttiObjectType = RttiObject::ClassType();

const Rtti& RttiObject::GetType() const
{
    return ClassType();
}

void RttiObject::CopyFrom(const RttiObject&)
{
}

}
