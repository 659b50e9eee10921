/*
 * Default simulation object: both frame hooks report true, and SetManager keeps a counted
 * reference to the manager until ClearManager releases it.
 */
#include "game/simulation/SimObject.h"

#include "game/simulation/SimManager.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SimObject, Object, "Wm3.SimObject");
WM3_IMPLEMENT_FACTORY(SimObject);

SimObject::SimObject() = default;

SimObject::~SimObject() = default;

bool SimObject::Update()
{
    return true;
}

bool SimObject::PostUpdate()
{
    return true;
}

bool SimObject::SetManager(SimManager* manager)
{
    mManager = manager;
    return true;
}

void SimObject::ClearManager()
{
    mManager = nullptr;
}

SimManager* SimObject::GetManager() const
{
    return mManager;
}

}
