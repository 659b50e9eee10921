#pragma once

#include "foundation/core/HashTable.h"
#include "game/simulation/Component.h"
#include "game/simulation/MemberSnapshot.h"
#include "game/simulation/SimObject.h"

#include <cstdint>

namespace Wm3
{

// A simulation object made of named components. Each frame it updates its
// components after itself and post-updates them before itself, in table order;
// as a manager's passes do, each call walks the components stored when it began,
// and one removed meanwhile is not called after its removal.
// Components are keyed by the CRC-32 of the name they were added under: one renamed
// later is found under neither name, and only RemoveAllComponents takes it out.
class SimGameObject : public SimObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SimGameObject();
    ~SimGameObject() override;

    // The buckets of its component table (see Object::GetFixedMemory).
    std::int64_t GetFixedMemory() const override;

    bool Update() override;
    bool PostUpdate() override;
    // Removes every component, then releases the manager.
    void ClearManager() override;

    // Detaches and drops every component, renamed ones too; the table ends empty.
    virtual void RemoveAllComponents();
    // False when the name is taken or the component's Attach refuses this object;
    // otherwise names the component and keeps a counted reference to it.
    virtual bool AddComponent(Component* component, const String& name);
    // False when the type name makes nothing or no Component.
    virtual bool CreateComponent(const String& typeName, const String& name);
    virtual Component* FindComponent(const String& name);
    // Detaches and drops the component stored under the name; false when none is.
    virtual bool RemoveComponentByName(const String& name);
    // As RemoveComponentByName for the component's own name, when the component
    // stored under it is this one; false otherwise.
    virtual bool RemoveComponent(Component* component);

    int GetComponentQuantity() const { return mComponents.GetQuantity(); }

private:
    // The hook of every component in table order.
    template <void (Component::*Hook)()>
    void CallComponents();

    HashTable<std::uint32_t, SmartPointer<Component>> mComponents{128};
    // Lent to the calls, so that a frame allocates nothing.
    MemberSnapshot<Component>::Buffer mComponentPass;
};

}

WM3_REGISTER_CLASS(Wm3::SimGameObject);
