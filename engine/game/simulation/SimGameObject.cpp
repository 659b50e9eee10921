/*
 * Holds a game object's components in a table keyed by the CRC-32 of their names, and drives their
 * hooks from Update and PostUpdate. Each such call first copies the stored components and their
 * keys into a lent snapshot buffer. It then calls an entry only while the table still maps that
 * key to that component, so hooks may add or remove components safely mid-call. Adding asks the
 * component's Attach before naming and storing it. Removing calls Detach before the table drops
 * its reference, and ClearManager empties the table before releasing the manager.
 */
#include "game/simulation/SimGameObject.h"

#include "game/simulation/SimNameKey.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SimGameObject, SimObject, "Wm3.SimGameObject");
WM3_IMPLEMENT_FACTORY(SimGameObject);

SimGameObject::SimGameObject() = default;

SimGameObject::~SimGameObject() = default;

std::int64_t SimGameObject::GetFixedMemory() const
{
    return SimObject::GetFixedMemory() + static_cast<std::int64_t>(sizeof(void*)) * mComponents.GetTableSize();
}

template <void (Component::*Hook)()>
void SimGameObject::CallComponents()
{
    MemberSnapshot<Component> snapshot(mComponentPass);
    std::uint32_t key = 0;
    for (SmartPointer<Component>* component = mComponents.GetFirst(&key); component;
         component = mComponents.GetNext(&key))
    {
        snapshot.Append(key, *component);
    }
    for (const auto& entry : snapshot)
    {
        // Skips a component that an earlier hook in this call removed, or replaced under the same
        // key.
        if (MemberSnapshot<Component>::IsStored(mComponents, entry))
        {
            (entry.mMember->*Hook)();
        }
    }
}

bool SimGameObject::Update()
{
    // Counted for the whole call, so a component removing this object from its manager cannot
    // delete it while the loop still runs.
    const SmartPointer<SimGameObject> held = HoldDuringCalls(this);
    SimObject::Update();
    CallComponents<&Component::Update>();
    return true;
}

bool SimGameObject::PostUpdate()
{
    const SmartPointer<SimGameObject> held = HoldDuringCalls(this);
    CallComponents<&Component::PostUpdate>();
    SimObject::PostUpdate();
    return true;
}

void SimGameObject::ClearManager()
{
    RemoveAllComponents();
    SimObject::ClearManager();
}

void SimGameObject::RemoveAllComponents()
{
    // By the table's own keys: a component renamed since it was added is not
    // stored under its name's key, so removing by name would never empty the table.
    std::uint32_t key = 0;
    while (SmartPointer<Component>* stored = mComponents.GetFirst(&key))
    {
        // Copied before Remove, so the table dropping its reference does not delete the component
        // until this iteration ends.
        const SmartPointer<Component> component = *stored;
        component->Detach();
        mComponents.Remove(key);
    }
}

bool SimGameObject::AddComponent(Component* component, const String& name)
{
    // The name is checked first, so a taken name never reaches Attach; when Attach refuses, the
    // component is neither renamed nor stored.
    if (FindComponent(name) || !component->Attach(this))
    {
        return false;
    }
    component->SetName(name);
    mComponents.Insert(SimNameKey(name), component);
    return true;
}

bool SimGameObject::CreateComponent(const String& typeName, const String& name)
{
    const SmartPointer<Object> created = Object::New(typeName);
    Component* component = DynamicCast<Component>(created.Get());
    // Only the local reference holds the created object; if AddComponent does not store it, it is
    // released on return.
    return component && AddComponent(component, name);
}

Component* SimGameObject::FindComponent(const String& name)
{
    SmartPointer<Component>* stored = mComponents.Find(SimNameKey(name));
    return stored ? stored->Get() : nullptr;
}

bool SimGameObject::RemoveComponentByName(const String& name)
{
    const std::uint32_t key = SimNameKey(name);
    SmartPointer<Component>* stored = mComponents.Find(key);
    if (!stored)
    {
        return false;
    }
    // Held across Remove, so the component outlives the table's reference until this method
    // returns.
    const SmartPointer<Component> component = *stored;
    component->Detach();
    mComponents.Remove(key);
    return true;
}

bool SimGameObject::RemoveComponent(Component* component)
{
    // The pointer comparison stops a different component with the same name from removing the
    // stored one.
    return FindComponent(component->GetName()) == component && RemoveComponentByName(component->GetName());
}

}
