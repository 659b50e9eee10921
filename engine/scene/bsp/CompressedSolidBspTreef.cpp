#include "scene/bsp/CompressedSolidBspTreef.h"

namespace Wm3
{

// Registers the float-plane tree's type name and factory with the object system.
WM3_IMPLEMENT_RTTI(CompressedSolidBspTreef, Object, "Wm3.CompressedSolidBspTreef");
WM3_IMPLEMENT_FACTORY(CompressedSolidBspTreef);

}
