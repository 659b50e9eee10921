/*
 * Reflects a bool through AttributeValue and exposes get and set to scripts, which use the same
 * Get and Set as native callers.
 */
#include "foundation/reflection/AttributeBool.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeBool, Attribute, "Wm3.AttributeBool");
WM3_IMPLEMENT_FACTORY(AttributeBool);

namespace
{

bool ScriptGet(AttributeBool* attribute)
{
    return attribute->Get();
}

void ScriptSet(AttributeBool* attribute, bool value)
{
    attribute->Set(value);
}

}

AttributeBool::AttributeBool()
    : AttributeValue(1, false, "bool")
{
}

void AttributeBool::DeclareMethods()
{
    ClassType().RegisterMethod(&ScriptGet, "bool get()");
    ClassType().RegisterMethod(&ScriptSet, "void set(bool b)");
}

void AttributeBool::LoadValue(Stream& stream, LinkRecord&)
{
    // The value is read into a local and passed through Set, so once the bound object is gone it
    // is dropped and the log shows the own storage that Get returns.
    bool value = false;
    stream.ReadBool(value);
    Set(value);
    LogChannel::GetObjectSystem().Info("  AttributeBool loading, value=%d", Get() ? 1 : 0);
}

void AttributeBool::SaveValue(Stream& stream) const
{
    stream.WriteBool(Get());
}

}
