/*
 * Creates a contact joint in the world, in no joint group, from the contact record, which must be
 * filled first.
 */
#include "game/physics/ContactJoint.h"

#include "game/physics/OdeLibrary.h"

#include <ode/objects.h>

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(ContactJoint, Joint, "Physics.ContactJoint");
WM3_IMPLEMENT_FACTORY(ContactJoint);

void ContactJoint::Create(dWorldID world)
{
    OdeLibrary::Open();
    SetHandle(dJointCreateContact(world, nullptr, &mContact));
}

}
