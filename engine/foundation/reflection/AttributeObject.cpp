/*
 * Reflects a counted object reference. RegisterValue hands a non-null target to the stream so that
 * it is written too. SaveValue writes the pointer through WriteObjectPointer. LoadValue only reads
 * a hash and queues it on the link record, so the member is filled later, when linking runs.
 */
#include "foundation/reflection/AttributeObject.h"

#include "foundation/core/BuildFlavour.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeObject, Attribute, "Wm3.AttributeObject");
WM3_IMPLEMENT_FACTORY(AttributeObject);

namespace
{

Object* ScriptGet(AttributeObject* attribute)
{
    return attribute->Get();
}

void ScriptSet(AttributeObject* attribute, Object* value)
{
    attribute->Set(value);
}

}

AttributeObject::AttributeObject()
    : AttributeValue(4, true, "Object")
{
}

void AttributeObject::DeclareMethods()
{
    ClassType().RegisterMethod(&ScriptGet, "Wm3.Object get()");
    ClassType().RegisterMethod(&ScriptSet, "void set(Wm3.Object str)");
}

int AttributeObject::GetMemorySize() const
{
    return Attribute::GetMemorySize() + 4;
}

int AttributeObject::GetValueSize() const
{
    return 4;
}

void AttributeObject::RegisterValue(Stream& stream, Object* parent, const String* externalName)
{
    if (Object* target = Get())
    {
        LogChannel::GetObjectSystem().Info("AttributeObject %s, registering", target->GetName().GetText());
        stream.Register(target, parent, externalName);
    }
}

void AttributeObject::LoadValue(Stream& stream, LinkRecord& record)
{
    // The updater's build lets go of the object held before, whatever the load does.
    if constexpr (UpdaterBuild)
    {
        Set(SmartPointer<Object>());
    }
    std::uint32_t hash = 0;
    stream.Read4(hash);
    // On a failed read no reference is queued, so the member keeps what it held before (null in
    // the updater's build).
    if (stream.HasFailed())
    {
        return;
    }
    // The record is given the member's own address, so the pointer stored at link time lands in
    // the bound member; a hash of 0 is queued as well.
    record.AddPendingReference(static_cast<SmartPointer<Object>*>(GetValuePointer()), hash, GetName());
    if (hash != 0)
    {
        LogChannel::GetObjectSystem().Info("  AttributeObject (pointer to object) loading, hash = %X", hash);
    }
    else
    {
        LogChannel::GetObjectSystem().Info("  AttributeObject (pointer to object) loading, pointer is NULL");
    }
}

void AttributeObject::SaveValue(Stream& stream) const
{
    stream.WriteObjectPointer(Get());
}

}
