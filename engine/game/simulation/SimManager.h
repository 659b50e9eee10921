#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "game/simulation/ComponentInterface.h"
#include "game/simulation/MemberSnapshot.h"
#include "game/simulation/SimObject.h"

#include <cstdint>

namespace Wm3
{

// The container of a simulated world: named objects in a table keyed by the CRC-32
// of their names, and named components in a list (their order is the calling
// order) with an index keyed the same way. A frame is Update, then PostUpdate:
//
//   Update:     every component's OnUpdate (list order), then every object's Update
//               (table order);
//   PostUpdate: every object's PostUpdate (table order), then every component's
//               OnPostUpdate (list order);
//   RunPassK:   OnPassK of every component whose pass flag K is set (list order).
//
// Each pass calls the members stored when it began, in their order: a member
// removed during the pass (by itself or another) is not called after its removal,
// every other one exactly once, and one added waits for the next pass.
//
// Members and manager hold counted references to each other until a member is
// removed, so a manager stays alive while it has members. Members renamed after
// they were added are found under neither name and cannot be removed.
class SimManager : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SimManager();
    ~SimManager() override;

    // The buckets of its tables (see Object::GetFixedMemory).
    std::int64_t GetFixedMemory() const override;

    virtual bool Update();
    virtual bool PostUpdate();
    // The manager FindObject asks for names it does not hold; a counted reference.
    virtual bool SetOwner(SimManager* owner);
    virtual bool ClearOwner();
    virtual void RunPass1();
    virtual void RunPass2();
    virtual void RunPass3();
    virtual void RunPass4();
    // False when the type name makes nothing or no SimObject; else AddObject.
    virtual bool CreateObject(const String& typeName, const String& name);
    // False when the name is taken; otherwise names the object and offers it this
    // manager (false when it refuses, nothing stored) and keeps it.
    virtual bool AddObject(SimObject* object, const String& name);
    // The object under the name, else the owner's ResolveObject; null without one.
    virtual SimObject* FindObject(const String& name);
    // False unless the object is the one stored under its own name; otherwise
    // clears its manager and drops it.
    virtual bool RemoveObject(SimObject* object);
    // As AddObject, appending the component to the list.
    virtual bool AddComponent(ComponentInterface* component, const String& name);
    virtual bool CreateComponent(const String& typeName, const String& name);
    virtual ComponentInterface* FindComponent(const String& name);
    // As RemoveObject; later components move down one place in the list.
    virtual bool RemoveComponent(ComponentInterface* component);
    // Answers an object of another manager for FindObject; null here.
    virtual SimObject* ResolveObject(const String& name, SimManager* asking);

    SimManager* GetOwner() const { return mOwner; }
    int GetObjectQuantity() const { return mObjects.GetQuantity(); }
    int GetComponentQuantity() const { return mComponents.GetQuantity(); }
    // The component at a list position; null outside the list.
    ComponentInterface* GetComponent(int index) const;

private:
    // The hook of every component in list order; of those whose flag is set for
    // passes 1 to 4.
    template <void (ComponentInterface::*Hook)(), int Pass>
    void CallComponents();
    // The hook of every object in table order.
    template <bool (SimObject::*Hook)()>
    void CallObjects();
    // Whether the list still holds the component at the position recorded under the key.
    bool IsListed(std::uint32_t key, const ComponentInterface* component) const;

    SmartPointer<SimManager> mOwner;
    HashTable<std::uint32_t, SmartPointer<SimObject>> mObjects{128};
    Array<SmartPointer<ComponentInterface>> mComponents{0, 1};
    HashTable<std::uint32_t, int> mComponentIndices{128};
    // Lent to the passes, so that a frame allocates nothing.
    MemberSnapshot<SimObject>::Buffer mObjectPass;
    MemberSnapshot<ComponentInterface>::Buffer mComponentPass;
};

}

WM3_REGISTER_CLASS(Wm3::SimManager);
