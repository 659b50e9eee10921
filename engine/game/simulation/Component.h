#pragma once

#include "foundation/object/Object.h"

namespace Wm3
{

class SimGameObject;

// The base of a game object's components. The game derives its components from it;
// the game object only names them and calls these four operations.
class Component : public Object
{
    WM3_DECLARE_RTTI;

public:
    // Each frame, in the game object's Update and PostUpdate.
    virtual void Update();
    virtual void PostUpdate();
    // Offered the game object that adds this component; false refuses it.
    virtual bool Attach(SimGameObject* gameObject);
    // The game object drops this component.
    virtual void Detach();
};

}
