/*
 * Registers the sorted set's type and factory and passes its type text SetSorted to AttributeSet.
 */
#include "foundation/reflection/AttributeSetSorted.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeSetSorted, AttributeSet, "Wm3.AttributeSetSorted");
WM3_IMPLEMENT_FACTORY(AttributeSetSorted);

AttributeSetSorted::AttributeSetSorted()
    : AttributeSet("SetSorted")
{
}

}
