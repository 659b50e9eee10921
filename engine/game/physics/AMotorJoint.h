/*
 * Declares the angular-motor joint wrapper with its type record, factory and registration,
 * overriding Create.
 */
#pragma once

#include "game/physics/Joint.h"

namespace Wm3::Physics
{

// An angular-motor joint.
class AMotorJoint : public Joint
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void Create(dWorldID world) override;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::AMotorJoint);
