#include "scene/bsp/CompressedSolidBspTreed.h"

namespace Wm3
{

// Registers the double-plane tree's type name and factory with the object system.
WM3_IMPLEMENT_RTTI(CompressedSolidBspTreed, Object, "Wm3.CompressedSolidBspTreed");
WM3_IMPLEMENT_FACTORY(CompressedSolidBspTreed);

}
