/*
 * Reflects a String member. Saving and loading go through the stream's string writer and reader,
 * and the size on disk comes from Stream::GetStringDiskSize. The script methods get and set wrap
 * the accessors.
 */
#include "foundation/reflection/AttributeString.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeString, Attribute, "Wm3.AttributeString");
WM3_IMPLEMENT_FACTORY(AttributeString);

namespace
{

String ScriptGet(AttributeString* attribute)
{
    return attribute->Get();
}

void ScriptSet(AttributeString* attribute, String value)
{
    attribute->Set(value);
}

}

AttributeString::AttributeString()
    : AttributeValue(0, true, "String")
{
}

void AttributeString::DeclareMethods()
{
    ClassType().RegisterMethod(&ScriptGet, "String get()");
    ClassType().RegisterMethod(&ScriptSet, "void set(String str)");
}

int AttributeString::GetValueSize() const
{
    // Computed from the current text, so the size varies with the value rather than being fixed.
    return Stream::GetStringDiskSize(Get());
}

void AttributeString::LoadValue(Stream& stream, LinkRecord&)
{
    String value;
    stream.ReadString(value);
    Set(value);
    LogChannel::GetObjectSystem().Info("  AttributeString loading, value=%s", Get().GetText());
}

void AttributeString::SaveValue(Stream& stream) const
{
    stream.WriteString(Get());
}

}
