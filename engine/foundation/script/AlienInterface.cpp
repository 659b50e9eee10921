/*
 * Defines only the type record of the script-bridge base, with Object as parent.
 */
#include "foundation/script/AlienInterface.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AlienInterface, Object, "Wm3.AlienInterface");

}
