/*
 * Registers SegmentedCurved's run-time type, with Object as its base, and its stream factory.
 */
#include "foundation/curves/SegmentedCurved.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SegmentedCurved, Object, "Wm3.SegmentedCurved");
WM3_IMPLEMENT_FACTORY(SegmentedCurved);

}
