#pragma once

#include "game/physics/BaseObject.h"

#include <ode/common.h>

namespace Wm3::Physics
{

// A collision geometry. Its handle is null until Create makes the library's
// geometry; the wrapper never destroys that geometry, the simulation does.
class Geometry : public BaseObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Makes the geometry in the space; nothing here.
    virtual void Create(dSpaceID space);

    dGeomID GetHandle() const { return mHandle; }

protected:
    void SetHandle(dGeomID handle) { mHandle = handle; }

private:
    dGeomID mHandle = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::Geometry);
