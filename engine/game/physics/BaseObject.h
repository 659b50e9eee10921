#pragma once

#include "foundation/object/Object.h"

namespace Wm3::Physics
{

// The base of the engine objects that stand for objects of the rigid-body library.
// Wrappers add nothing to Object's object-file record: the library's handles are
// made by their create operations at run time, never saved, and are null in a
// wrapper loaded from a file until its create operation runs.
class BaseObject : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::BaseObject);
