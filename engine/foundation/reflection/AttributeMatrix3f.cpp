/*
 * Reflects a Matrix3f member as nine 4-byte floats. Saving writes the matrix's data array in one
 * call, and loading reads nine floats and passes them to the nine-entry constructor in that same
 * order.
 */
#include "foundation/reflection/AttributeMatrix3f.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeMatrix3f, Attribute, "Wm3.AttributeMatrix3f");
WM3_IMPLEMENT_FACTORY(AttributeMatrix3f);

AttributeMatrix3f::AttributeMatrix3f()
    : AttributeValue(36, false, "Matrix3f")
{
}

void AttributeMatrix3f::LoadValue(Stream& stream, LinkRecord&)
{
    float entries[9];
    stream.Read4Array(9, entries);
    Set(Matrix3f(entries[0], entries[1], entries[2], entries[3], entries[4], entries[5], entries[6], entries[7],
        entries[8]));
}

void AttributeMatrix3f::SaveValue(Stream& stream) const
{
    stream.Write4Array(9, Get().GetData());
}

}
