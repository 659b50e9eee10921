/*
 * Reflects a Quaternionf member as four 4-byte floats, written and read in x, y, z, w order;
 * loading fills a local quaternion and stores it with a single Set.
 */
#include "foundation/reflection/AttributeQuaternionf.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeQuaternionf, Attribute, "Wm3.AttributeQuaternionf");
WM3_IMPLEMENT_FACTORY(AttributeQuaternionf);

AttributeQuaternionf::AttributeQuaternionf()
    : AttributeValue(16, false, "Quaternionf")
{
}

void AttributeQuaternionf::LoadValue(Stream& stream, LinkRecord&)
{
    Quaternionf value;
    stream.Read4(value.x);
    stream.Read4(value.y);
    stream.Read4(value.z);
    stream.Read4(value.w);
    Set(value);
}

void AttributeQuaternionf::SaveValue(Stream& stream) const
{
    const Quaternionf& value = Get();
    stream.Write4(value.x);
    stream.Write4(value.y);
    stream.Write4(value.z);
    stream.Write4(value.w);
}

}
