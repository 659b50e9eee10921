/*
 * Stores a simulated world's objects in a CRC-32 keyed table, and its components in an ordered
 * list indexed by the same keys. It runs each frame's hooks and each numbered pass over them.
 * Every pass first copies its members and their keys into a lent buffer, then calls only those
 * still stored under that key. The manager is held by a counted reference for the whole pass.
 * Adding names the member and offers it this manager before storing it; removing clears the
 * member's manager before dropping its entry.
 */
#include "game/simulation/SimManager.h"

#include "game/simulation/IndexedList.h"
#include "game/simulation/SimNameKey.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SimManager, Object, "Wm3.SimManager");
WM3_IMPLEMENT_FACTORY(SimManager);

SimManager::SimManager() = default;

SimManager::~SimManager() = default;

std::int64_t SimManager::GetFixedMemory() const
{
    return static_cast<std::int64_t>(sizeof(void*)) * (mObjects.GetTableSize() + mComponentIndices.GetTableSize());
}

template <void (ComponentInterface::*Hook)(), int Pass>
void SimManager::CallComponents()
{
    MemberSnapshot<ComponentInterface> snapshot(mComponentPass);
    // Sized to the list so each component lands at its list position; the calling order is the
    // list's, not the index table's.
    snapshot.Resize(mComponents.GetQuantity());
    std::uint32_t key = 0;
    for (int* index = mComponentIndices.GetFirst(&key); index; index = mComponentIndices.GetNext(&key))
    {
        // For example, with A at position 0 and B at 1, entry 0 gets A's key and A, and entry 1
        // gets B's key and B.
        snapshot[*index] = {key, mComponents[*index]};
    }
    for (const auto& entry : snapshot)
    {
        ComponentInterface* component = entry.mMember;
        // Pass 0 serves OnUpdate and OnPostUpdate, which call every listed component. Passes 1 to
        // 4 also need the component's flag. The check is by key, so a component that moved down
        // after another's removal is still called.
        if (IsListed(entry.mKey, component) && (Pass == 0 || component->GetPassFlag(Pass)))
        {
            (component->*Hook)();
        }
    }
}

template <bool (SimObject::*Hook)()>
void SimManager::CallObjects()
{
    MemberSnapshot<SimObject> snapshot(mObjectPass);
    std::uint32_t key = 0;
    for (SmartPointer<SimObject>* object = mObjects.GetFirst(&key); object; object = mObjects.GetNext(&key))
    {
        snapshot.Append(key, *object);
    }
    for (const auto& entry : snapshot)
    {
        if (MemberSnapshot<SimObject>::IsStored(mObjects, entry))
        {
            (entry.mMember->*Hook)();
        }
    }
}

bool SimManager::IsListed(std::uint32_t key, const ComponentInterface* component) const
{
    const int* index = mComponentIndices.Find(key);
    // Compares pointers, so a different component added later under the same key does not stand in
    // for the snapshot's one.
    return index && mComponents[*index].Get() == component;
}

bool SimManager::Update()
{
    const SmartPointer<SimManager> held = HoldDuringCalls(this);
    CallComponents<&ComponentInterface::OnUpdate, 0>();
    CallObjects<&SimObject::Update>();
    return true;
}

bool SimManager::PostUpdate()
{
    const SmartPointer<SimManager> held = HoldDuringCalls(this);
    CallObjects<&SimObject::PostUpdate>();
    CallComponents<&ComponentInterface::OnPostUpdate, 0>();
    return true;
}

bool SimManager::SetOwner(SimManager* owner)
{
    mOwner = owner;
    return true;
}

bool SimManager::ClearOwner()
{
    mOwner = nullptr;
    return true;
}

void SimManager::RunPass1()
{
    const SmartPointer<SimManager> held = HoldDuringCalls(this);
    CallComponents<&ComponentInterface::OnPass1, 1>();
}

void SimManager::RunPass2()
{
    const SmartPointer<SimManager> held = HoldDuringCalls(this);
    CallComponents<&ComponentInterface::OnPass2, 2>();
}

void SimManager::RunPass3()
{
    const SmartPointer<SimManager> held = HoldDuringCalls(this);
    CallComponents<&ComponentInterface::OnPass3, 3>();
}

void SimManager::RunPass4()
{
    const SmartPointer<SimManager> held = HoldDuringCalls(this);
    CallComponents<&ComponentInterface::OnPass4, 4>();
}

bool SimManager::CreateObject(const String& typeName, const String& name)
{
    const SmartPointer<Object> created = Object::New(typeName);
    SimObject* object = DynamicCast<SimObject>(created.Get());
    return object && AddObject(object, name);
}

bool SimManager::AddObject(SimObject* object, const String& name)
{
    const std::uint32_t key = SimNameKey(name);
    // Checked before SetName, so a taken name leaves the object's own name unchanged.
    if (mObjects.Find(key))
    {
        return false;
    }
    object->SetName(name);
    // When SetManager refuses, the object keeps the new name but is not stored.
    if (!object->SetManager(this))
    {
        return false;
    }
    mObjects.Insert(key, object);
    return true;
}

SimObject* SimManager::FindObject(const String& name)
{
    if (SmartPointer<SimObject>* stored = mObjects.Find(SimNameKey(name)))
    {
        return *stored;
    }
    // Only names missing here reach the owner, with this manager passed as the one asking; the
    // base ResolveObject answers null.
    return mOwner ? mOwner->ResolveObject(name, this) : nullptr;
}

bool SimManager::RemoveObject(SimObject* object)
{
    const std::uint32_t key = SimNameKey(object->GetName());
    SmartPointer<SimObject>* stored = mObjects.Find(key);
    if (!stored || stored->Get() != object)
    {
        return false;
    }
    // Both references are taken before ClearManager. The object may hold the last reference to
    // this manager, and the table the last one to the object, so either release could otherwise
    // delete something still in use here.
    const SmartPointer<SimManager> self = HoldDuringCalls(this);
    const SmartPointer<SimObject> held = object;
    object->ClearManager();
    mObjects.Remove(key);
    return true;
}

bool SimManager::AddComponent(ComponentInterface* component, const String& name)
{
    if (FindComponent(name))
    {
        return false;
    }
    component->SetName(name);
    if (!component->SetManager(this))
    {
        return false;
    }
    // The index is the quantity before Append, which is the position the component takes: the
    // first gets 0, the second 1.
    mComponentIndices.Insert(SimNameKey(name), mComponents.GetQuantity());
    mComponents.Append(component);
    return true;
}

bool SimManager::CreateComponent(const String& typeName, const String& name)
{
    const SmartPointer<Object> created = Object::New(typeName);
    ComponentInterface* component = DynamicCast<ComponentInterface>(created.Get());
    return component && AddComponent(component, name);
}

ComponentInterface* SimManager::FindComponent(const String& name)
{
    const int* index = mComponentIndices.Find(SimNameKey(name));
    return index ? mComponents[*index].Get() : nullptr;
}

bool SimManager::RemoveComponent(ComponentInterface* component)
{
    // The entry under the component's name must be this component: another one
    // named alike but never added would otherwise take the stored one out.
    const std::uint32_t key = SimNameKey(component->GetName());
    const int* found = mComponentIndices.Find(key);
    if (!found || mComponents[*found].Get() != component)
    {
        return false;
    }
    const SmartPointer<SimManager> self = HoldDuringCalls(this);
    const SmartPointer<ComponentInterface> held = component;
    component->ClearManager();
    // The component is removed from the list, and recorded positions above it drop by one, so
    // later components keep matching their index entries.
    RemoveIndexedEntry(mComponents, mComponentIndices, key, *found);
    return true;
}

SimObject* SimManager::ResolveObject(const String&, SimManager*)
{
    return nullptr;
}

ComponentInterface* SimManager::GetComponent(int index) const
{
    // Indices outside 0 to quantity minus one give null instead of reading the list.
    return index >= 0 && index < mComponents.GetQuantity() ? mComponents[index].Get() : nullptr;
}

}
