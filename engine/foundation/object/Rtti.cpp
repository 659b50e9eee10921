/*
 * Keeps the run-time type records of reflected classes and the one process-wide table that finds
 * them by name. Each record enters the table as it is built and leaves it as it is destroyed, and
 * lookups, listings and iteration all read that table. Derivation tests and class-attribute
 * lookups walk a record's chain of bases, nearest first. Class attributes and script methods are
 * added to a record after it is built. The flattened list of attribute names is built from the
 * base's list at its first request.
 */
#include "foundation/object/Rtti.h"

#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"
#include "foundation/script/ScriptMethodDescriptor.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/logging/LogChannel.h"

#include <cstring>

namespace Wm3
{

namespace
{

// Built by the first record and never destroyed: records leave it as they die.
HashTable<String, const Rtti*>& TypeTable()
{
    static HashTable<String, const Rtti*>* sTable = new HashTable<String, const Rtti*>(256);
    return *sTable;
}

}

// mDepth counts the bases above the record: a root has 0 and each derived record one more than its
// base. The base is therefore built first, which WM3_IMPLEMENT_RTTI ensures by calling the base's
// accessor in the constructor's arguments.
Rtti::Rtti(const char* name, const Rtti* base)
    : mName(name),
      mBase(base),
      mClassAttributes(1, 1),
      mDepth(base ? base->mDepth + 1 : 0)
{
    // A refused record is still built and reachable through its class's accessor; only lookups by
    // name miss it.
    if (!TypeTable().Insert(String(name), this))
    {
        LogChannel::GetObjectSystem().Error("Rtti: type %s already registered, a second class of the name is refused",
            name);
    }
}

Rtti::~Rtti()
{
    HashTable<String, const Rtti*>& table = TypeTable();
    const String name(mName);
    const Rtti** registered = table.Find(name);
    // Only the record that the table holds under the name removes it, so destroying a refused
    // duplicate leaves the first record findable.
    if (registered && *registered == this)
    {
        table.Remove(name);
    }
    // The record owns every declaration AddClassAttribute accepted.
    for (int i = 0; i < mClassAttributes.GetQuantity(); ++i)
    {
        delete mClassAttributes[i];
    }
    delete mAttributeNames;
}

bool Rtti::IsDerivedFrom(const Rtti& other) const
{
    // The walk costs one step per base: a record of depth 3 compares at most four records.
    for (const Rtti* record = this; record; record = record->mBase)
    {
        if (record == &other)
        {
            return true;
        }
    }
    return false;
}

const Rtti* Rtti::GetFirstRtti()
{
    const Rtti** record = TypeTable().GetFirst();
    return record ? *record : nullptr;
}

const Rtti* Rtti::GetNextRtti()
{
    const Rtti** record = TypeTable().GetNext();
    return record ? *record : nullptr;
}

ClassAttributeDeclaration* Rtti::FindClassAttribute(const char* name) const
{
    // Own declarations are searched before any base's, so a name found in the record itself wins
    // over the same name in a base.
    for (const Rtti* record = this; record; record = record->mBase)
    {
        for (int i = 0; i < record->mClassAttributes.GetQuantity(); ++i)
        {
            ClassAttributeDeclaration* declaration = record->mClassAttributes[i];
            if (std::strcmp(declaration->GetName().GetText(), name) == 0)
            {
                return declaration;
            }
        }
    }
    return nullptr;
}

ClassAttributeDeclaration* Rtti::FindOwnClassAttribute(int index) const
{
    for (int i = 0; i < mClassAttributes.GetQuantity(); ++i)
    {
        // AddClassAttribute refuses a second own declaration with the same index, so the first
        // match is the only one.
        if (mClassAttributes[i]->GetIndex() == index)
        {
            return mClassAttributes[i];
        }
    }
    return nullptr;
}

const Array<const char*>& Rtti::GetClassAttributeNames() const
{
    if (!mAttributeNames)
    {
        // The base's list is built (recursively) and copied first, so base names a, b and an own
        // name c give a, b, c. The entries point at the declarations' own text.
        mAttributeNames = mBase ? new Array<const char*>(mBase->GetClassAttributeNames()) : new Array<const char*>();
        for (int i = 0; i < mClassAttributes.GetQuantity(); ++i)
        {
            mAttributeNames->Append(mClassAttributes[i]->GetName().GetText());
        }
    }
    return *mAttributeNames;
}

bool Rtti::AddClassAttribute(ClassAttributeDeclaration* declaration)
{
    const char* attributeName = declaration->GetName().GetText();
    for (int i = 0; i < mClassAttributes.GetQuantity(); ++i)
    {
        const ClassAttributeDeclaration* held = mClassAttributes[i];
        // The same declaration twice is refused before the index test, which would also match it.
        if (held == declaration)
        {
            LogError("Class-attribute %s already exists in class %s", attributeName, mName);
            return false;
        }
        // Indices are checked against this record's own declarations only; a base may use the same
        // index.
        if (held->GetIndex() == declaration->GetIndex())
        {
            LogError("Class-Attribute %s, index %i already used", attributeName, declaration->GetIndex());
            return false;
        }
    }
    // The name test covers this record and every base, so a derived class cannot reuse an
    // attribute name of any base.
    if (FindClassAttribute(attributeName))
    {
        LogError("Class-attribute with name %s already exists", attributeName);
        return false;
    }
    mClassAttributes.Append(declaration);
    return true;
}

bool Rtti::RegisterClassAttribute(const char* name, const Rtti& valueType, int index, MemberBinder binder,
    std::uint8_t flags, const String& subTypeName)
{
    auto* declaration = new ClassAttributeDeclaration(String(name), &valueType, index, binder, flags, subTypeName);
    if (!AddClassAttribute(declaration))
    {
        // AddClassAttribute leaves a refused declaration to the caller, so the one made here is
        // deleted here.
        delete declaration;
        return false;
    }
    return true;
}

void Rtti::AddMethod(ScriptFunction function, const char* signature, bool isStatic)
{
    // A null answer, as for a function registered before, leaves this record's method list
    // unchanged.
    if (const ScriptMethodDescriptor* descriptor = ScriptMethodDescriptor::Register(function, signature, isStatic))
    {
        mMethods.Append(descriptor);
    }
}

const Rtti* LookupRtti(const String& name)
{
    const Rtti** record = TypeTable().Find(name);
    return record ? *record : nullptr;
}

const Rtti* FindRtti(const String& name)
{
    if (const Rtti* record = LookupRtti(name))
    {
        return record;
    }
    HashTable<String, const Rtti*>& table = TypeTable();
    LogError("FindRtti: rtti %s not found", name.GetText());
    for (const Rtti** record = table.GetFirst(); record; record = table.GetNext())
    {
        LogInfo("   %s ", (*record)->GetName());
    }
    return nullptr;
}

}
