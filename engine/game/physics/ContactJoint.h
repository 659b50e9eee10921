#pragma once

#include "game/physics/Joint.h"

#include <ode/contact.h>

namespace Wm3::Physics
{

// A contact joint made from the contact record the simulation fills first; the
// library copies the record, so later changes to it do not reach the joint.
class ContactJoint : public Joint
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void Create(dWorldID world) override;

    // All zero after construction.
    dContact& GetContact() { return mContact; }

private:
    dContact mContact{};
};

}

WM3_REGISTER_CLASS(Wm3::Physics::ContactJoint);
