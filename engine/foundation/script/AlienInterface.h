#pragma once

#include "foundation/object/Object.h"

namespace Wm3
{

// The base of the bridges to a script host. Only its type record exists: the
// bridges themselves (JavaInterface) declare the methods.
class AlienInterface : public Object
{
    WM3_DECLARE_RTTI;
};

}
