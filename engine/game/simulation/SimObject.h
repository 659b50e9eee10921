#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{

class SimManager;

// A named member of a SimManager's simulated world. The object and its manager hold
// counted references to each other until the manager removes it.
class SimObject : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SimObject();
    ~SimObject() override;

    // The frame hooks; true here.
    virtual bool Update();
    virtual bool PostUpdate();
    // Keeps a counted reference to the manager; false refuses it. True here.
    virtual bool SetManager(SimManager* manager);
    // Releases the manager.
    virtual void ClearManager();

    SimManager* GetManager() const;

private:
    SmartPointer<SimManager> mManager;
};

}

WM3_REGISTER_CLASS(Wm3::SimObject);
