#pragma once

#include "game/physics/BaseObject.h"

#include <ode/common.h>

namespace Wm3::Physics
{

// A joint. Its handle is null until Create makes the library's joint; the wrapper
// never destroys that joint, the simulation does.
class Joint : public BaseObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Makes the joint in the world, in no joint group; nothing here.
    virtual void Create(dWorldID world);

    dJointID GetHandle() const { return mHandle; }

protected:
    void SetHandle(dJointID handle) { mHandle = handle; }

private:
    dJointID mHandle = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::Joint);
