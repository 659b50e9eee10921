/*
 * Creates the library's angular-motor joint in the given world, in no joint group, after calling
 * OdeLibrary::Open.
 */
#include "game/physics/AMotorJoint.h"

#include "game/physics/OdeLibrary.h"

#include <ode/objects.h>

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(AMotorJoint, Joint, "Physics.AMotorJoint");
WM3_IMPLEMENT_FACTORY(AMotorJoint);

void AMotorJoint::Create(dWorldID world)
{
    OdeLibrary::Open();
    SetHandle(dJointCreateAMotor(world, nullptr));
}

}
