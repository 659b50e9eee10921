#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "game/simulation/SimObject.h"

namespace Wm3
{

class SimManager;

// A manager-level component: it keeps a list of the objects it serves and has its
// hooks called by its manager each frame (OnUpdate, OnPostUpdate) and in each pass
// whose flag is set. The hooks do nothing here; the game's components override
// them. Component and manager hold counted references to each other until the
// manager removes it.
class ComponentInterface : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ComponentInterface();
    ~ComponentInterface() override;

    // The buckets of its object table (see Object::GetFixedMemory).
    std::int64_t GetFixedMemory() const override;

    // False when the object is listed already; otherwise appends it.
    virtual bool AddObject(SimObject* object);
    // Takes the object out of the list (later ones move down); nothing when it is
    // not listed.
    virtual void RemoveObject(SimObject* object);
    // Keeps a counted reference to the manager; false refuses it. True here.
    virtual bool SetManager(SimManager* manager);
    virtual void ClearManager();
    virtual void OnUpdate();
    virtual void OnPostUpdate();
    virtual void OnPass1();
    virtual void OnPass2();
    virtual void OnPass3();
    virtual void OnPass4();

    SimManager* GetManager() const;
    int GetObjectQuantity() const { return mObjects.GetQuantity(); }
    SimObject* GetObject(int index) const;

    // Pass k (1 to 4) of the manager calls OnPassk when flag k is set; other
    // numbers name no flag.
    bool GetPassFlag(int pass) const;
    void SetPassFlag(int pass, bool enabled);

private:
    SmartPointer<SimManager> mManager;
    Array<SmartPointer<SimObject>> mObjects{0, 1};
    HashTable<SimObject*, int> mObjectIndices{128};
    bool mPassFlags[4] = {false, false, false, false};
};

}

WM3_REGISTER_CLASS(Wm3::ComponentInterface);
