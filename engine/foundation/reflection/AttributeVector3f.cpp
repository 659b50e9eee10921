/*
 * Reflects a Vector3f member as three 4-byte floats in x, y, z order; loading builds a local
 * vector and stores it with a single Set.
 */
#include "foundation/reflection/AttributeVector3f.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeVector3f, Attribute, "Wm3.AttributeVector3f");
WM3_IMPLEMENT_FACTORY(AttributeVector3f);

AttributeVector3f::AttributeVector3f()
    : AttributeValue(12, false, "Vector3f")
{
}

void AttributeVector3f::LoadValue(Stream& stream, LinkRecord&)
{
    Vector3f value;
    stream.Read4(value.x);
    stream.Read4(value.y);
    stream.Read4(value.z);
    Set(value);
}

void AttributeVector3f::SaveValue(Stream& stream) const
{
    stream.Write4(Get().x);
    stream.Write4(Get().y);
    stream.Write4(Get().z);
}

}
