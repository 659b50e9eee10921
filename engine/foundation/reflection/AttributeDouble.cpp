/*
 * Reflects a double through AttributeValue, saved and loaded as 8 bytes, with get and set exposed
 * to scripts.
 */
#include "foundation/reflection/AttributeDouble.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeDouble, Attribute, "Wm3.AttributeDouble");
WM3_IMPLEMENT_FACTORY(AttributeDouble);

namespace
{

double ScriptGet(AttributeDouble* attribute)
{
    return attribute->Get();
}

void ScriptSet(AttributeDouble* attribute, double value)
{
    attribute->Set(value);
}

}

AttributeDouble::AttributeDouble()
    : AttributeValue(8, false, "double")
{
}

void AttributeDouble::DeclareMethods()
{
    ClassType().RegisterMethod(&ScriptGet, "double get()");
    ClassType().RegisterMethod(&ScriptSet, "void set(double d)");
}

void AttributeDouble::LoadValue(Stream& stream, LinkRecord&)
{
    // The value is read into a local and stored through Set, so a lost bound object is never
    // written and the log shows the own storage that Get then returns.
    double value = 0.0;
    stream.Read8(value);
    Set(value);
    LogChannel::GetObjectSystem().Info("  AttributeDouble loading, value=%f", Get());
}

void AttributeDouble::SaveValue(Stream& stream) const
{
    stream.Write8(Get());
}

}
