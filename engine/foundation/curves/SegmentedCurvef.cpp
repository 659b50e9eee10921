/*
 * Registers SegmentedCurvef's run-time type, with Object as its base, and its stream factory.
 */
#include "foundation/curves/SegmentedCurvef.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SegmentedCurvef, Object, "Wm3.SegmentedCurvef");
WM3_IMPLEMENT_FACTORY(SegmentedCurvef);

}
