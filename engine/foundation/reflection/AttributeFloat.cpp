/*
 * Reflects a float through AttributeValue, saved and loaded as 4 bytes, with get and set exposed
 * to scripts.
 */
#include "foundation/reflection/AttributeFloat.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeFloat, Attribute, "Wm3.AttributeFloat");
WM3_IMPLEMENT_FACTORY(AttributeFloat);

namespace
{

float ScriptGet(AttributeFloat* attribute)
{
    return attribute->Get();
}

void ScriptSet(AttributeFloat* attribute, float value)
{
    attribute->Set(value);
}

}

AttributeFloat::AttributeFloat()
    : AttributeValue(4, false, "float")
{
}

void AttributeFloat::DeclareMethods()
{
    ClassType().RegisterMethod(&ScriptGet, "float get()");
    ClassType().RegisterMethod(&ScriptSet, "void set(float f)");
}

void AttributeFloat::LoadValue(Stream& stream, LinkRecord&)
{
    // The value is read into a local and stored through Set, so a lost bound object is never
    // written and the log shows the own storage that Get then returns.
    float value = 0.0f;
    stream.Read4(value);
    Set(value);
    LogChannel::GetObjectSystem().Info("  AttributeFloat loading, value=%f", static_cast<double>(Get()));
}

void AttributeFloat::SaveValue(Stream& stream) const
{
    stream.Write4(Get());
}

}
