/*
 * Implements the base of reference-counted, reflected objects around three pieces of shared state:
 * a process-wide lock, a registry of every live object, and a table of factories keyed by type
 * name. Each constructor adds the object to the live registry and each destructor takes it out,
 * both under the global lock, which is created lazily on first use. AddReference and Release count
 * references under that same lock, and Release deletes the object when the count reaches zero. New
 * resolves a type by name and calls the factory installed for it, so InstallFactory must run for a
 * type before New can build it.
 */
#include "foundation/Object.h"

#include "foundation/AttributeDeclaration.h"
#include "foundation/HashSet.h"
#include "foundation/HashTable.h"
#include "foundation/LogChannel.h"
#include "foundation/System.h"

#include <atomic>
#include <cassert>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Object, RttiObject, "Wm3.Object");
WM3_IMPLEMENT_FACTORY(Object);

namespace
{

// Created on demand by GlobalLock and swapped back to null by Destroy; atomic so that racing first
// callers settle on one instance.
std::atomic<CriticalSection*> gsGlobalLock{nullptr};

// Created by the first object, deleted by Main::Terminate; changed under the lock.
HashSet<Object*>* gsLiveObjects = nullptr;

// Created by the first factory installed and never destroyed.
HashTable<String, Object::FactoryFunction>* gsFactories = nullptr;

// Each racing caller builds a candidate, only the compare-exchange winner publishes it, and every
// loser deletes its own candidate and returns the winner's, which the failed exchange has loaded
// into lock.
CriticalSection& GlobalLock()
{
    CriticalSection* lock = gsGlobalLock.load(std::memory_order_acquire);
    if (!lock)
    {
        CriticalSection* created = new CriticalSection;
        if (gsGlobalLock.compare_exchange_strong(lock, created, std::memory_order_acq_rel))
        {
            lock = created;
        }
        else
        {
            delete created;
        }
    }
    return *lock;
}

// Holds the global lock for the enclosing scope and releases it on every exit path.
class GlobalLockGuard
{
public:
    GlobalLockGuard() { Object::EnterGlobalLock(); }
    ~GlobalLockGuard() { Object::LeaveGlobalLock(); }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
};

}

Object::Object()
{
    GlobalLockGuard lock;
    if (!gsLiveObjects)
    {
        // The registry's 32768 buckets are fixed and never rehashed, so chains lengthen once live
        // objects greatly outnumber them.
        gsLiveObjects = new HashSet<Object*>(32768);
    }
    gsLiveObjects->Insert(this);
}

Object::~Object()
{
    {
        GlobalLockGuard lock;
        if (gsLiveObjects)
        {
            // Null after DeleteLiveObjectRegistry, in which case the object simply goes
            // unrecorded.
            gsLiveObjects->Remove(this);
        }
    }
    // The object owns its instance attribute declarations and frees each one here.
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        delete mInstanceAttributes[i];
    }
}

void Object::SetName(const String& name)
{
    mName = name;
}

Object* Object::FindObjectByName(const String& name)
{
    return mName == name ? this : nullptr;
}

void Object::FindAllObjectsByName(const String& name, Array<Object*>& objects)
{
    if (mName == name)
    {
        objects.Append(this);
    }
}

int Object::GetMemorySize() const
{
    return mName.GetLength() + 61;
}

void Object::AddReference()
{
    GlobalLockGuard lock;
    ++mReferences;
}

void Object::Release()
{
    GlobalLockGuard lock;
    // Releasing with no reference held is a caller error.
    assert(mReferences > 0 && "Object::Release without a reference");
    if (--mReferences == 0)
    {
        // The last release deletes the object while the global lock is still held.
        delete this;
    }
}

void Object::EnterGlobalLock()
{
    GlobalLock().lock();
}

void Object::LeaveGlobalLock()
{
    GlobalLock().unlock();
}

void Object::Destroy()
{
    LogInfo("Object::Destroy()");
    // Swapping in null before deleting means a later GlobalLock call builds a fresh lock instead
    // of reaching the freed one.
    delete gsGlobalLock.exchange(nullptr, std::memory_order_acq_rel);
}

bool Object::HasLiveObjectRegistry()
{
    GlobalLockGuard lock;
    return gsLiveObjects != nullptr;
}

int Object::GetLiveObjectCount()
{
    GlobalLockGuard lock;
    return gsLiveObjects ? gsLiveObjects->GetQuantity() : 0;
}

void Object::DeleteLiveObjectRegistry()
{
    GlobalLockGuard lock;
    delete gsLiveObjects;
    gsLiveObjects = nullptr;
}

void Object::LogLiveObjects(const char* fileName, const char* message)
{
    // The lock is held for the whole walk, so no object can register or unregister during the
    // iteration.
    GlobalLockGuard lock;
    std::FILE* file = System::Fopen(fileName, "a");
    if (!file)
    {
        LogError("Object::LogLiveObjects: could not open %s", fileName);
        return;
    }
    System::Fprintf(file, "%s\n", message);
    if (gsLiveObjects)
    {
        for (Object** object = gsLiveObjects->GetFirst(); object; object = gsLiveObjects->GetNext())
        {
            System::Fprintf(file, "type = %s, name = %s\n", (*object)->GetType().GetName(),
                (*object)->GetName().GetText());
        }
    }
    System::Fprintf(file, "\n\n");
    System::Fclose(file);
}

Object* Object::CreateFromRtti(const Rtti& type)
{
    if (!gsFactories)
    {
        return nullptr;
    }
    // Factories are keyed by the type's name, matching what InstallFactory stores.
    FactoryFunction* factory = gsFactories->Find(String(type.GetName()));
    return factory ? (*factory)(type) : nullptr;
}

Object* Object::New(const String& typeName)
{
    const Rtti* type = FindRtti(typeName);
    if (!type)
    {
        LogError("Object::New failed, typestring=%s", typeName.GetText());
        return nullptr;
    }
    return CreateFromRtti(*type);
}

void Object::InstallFactory(const Rtti& type, FactoryFunction factory)
{
    if (!gsFactories)
    {
        gsFactories = new HashTable<String, FactoryFunction>(256);
    }
    // Insert refuses a name already present, so the first factory installed for a type stays in
    // effect.
    gsFactories->Insert(String(type.GetName()), factory);
}

AttributeDeclaration* Object::FindInstanceAttributeDeclaration(const char* name) const
{
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        // Exact, case-sensitive comparison, so name must not be null; the first declaration with
        // that name is answered.
        if (std::strcmp(mInstanceAttributes[i]->GetName().GetText(), name) == 0)
        {
            return mInstanceAttributes[i];
        }
    }
    return nullptr;
}

Array<String> Object::GetInstanceAttributeNames() const
{
    Array<String> names;
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        names.Append(mInstanceAttributes[i]->GetName());
    }
    return names;
}

void Object::AddInitializers()
{
    Main::AddInitializer(DoNothing, 2);
    Main::AddInitializer(DeclareMethods, 2);
}

}
