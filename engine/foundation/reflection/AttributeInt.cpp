/*
 * Reflects an int member. Loading reads four bytes into a 32-bit local, stores it through Set and
 * logs the value read back. Saving writes Get narrowed to 32 bits. The script methods get and set
 * forward to the same accessors.
 */
#include "foundation/reflection/AttributeInt.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeInt, Attribute, "Wm3.AttributeInt");
WM3_IMPLEMENT_FACTORY(AttributeInt);

namespace
{

int ScriptGet(AttributeInt* attribute)
{
    return attribute->Get();
}

void ScriptSet(AttributeInt* attribute, int value)
{
    attribute->Set(value);
}

}

AttributeInt::AttributeInt()
    : AttributeValue(4, false, "int")
{
}

void AttributeInt::DeclareMethods()
{
    ClassType().RegisterMethod(&ScriptGet, "int get()");
    ClassType().RegisterMethod(&ScriptSet, "void set(int i)");
}

void AttributeInt::LoadValue(Stream& stream, LinkRecord&)
{
    std::int32_t value = 0;
    stream.Read4(value);
    Set(value);
    LogChannel::GetObjectSystem().Info("  AttributeInt loading, value=%d", Get());
}

void AttributeInt::SaveValue(Stream& stream) const
{
    stream.Write4(static_cast<std::int32_t>(Get()));
}

}
