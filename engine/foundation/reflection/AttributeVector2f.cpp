/*
 * Reflects a Vector2f member as two 4-byte floats, x then y; loading builds a local vector and
 * stores it with a single Set.
 */
#include "foundation/reflection/AttributeVector2f.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeVector2f, Attribute, "Wm3.AttributeVector2f");
WM3_IMPLEMENT_FACTORY(AttributeVector2f);

AttributeVector2f::AttributeVector2f()
    : AttributeValue(8, false, "Vector2f")
{
}

void AttributeVector2f::LoadValue(Stream& stream, LinkRecord&)
{
    Vector2f value;
    stream.Read4(value.x);
    stream.Read4(value.y);
    Set(value);
}

void AttributeVector2f::SaveValue(Stream& stream) const
{
    stream.Write4(Get().x);
    stream.Write4(Get().y);
}

}
