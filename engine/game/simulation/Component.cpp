/*
 * Default component hooks: both updates do nothing, Detach does nothing, and Attach accepts every
 * game object.
 */
#include "game/simulation/Component.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Component, Object, "Wm3.Component");

void Component::Update()
{
}

void Component::PostUpdate()
{
}

bool Component::Attach(SimGameObject*)
{
    return true;
}

void Component::Detach()
{
}

}
