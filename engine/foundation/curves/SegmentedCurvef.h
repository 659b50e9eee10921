#pragma once

#include "foundation/curves/SegmentedCurve.h"

namespace Wm3
{

// A chord-sampled B-spline curve in float arithmetic ("Wm3.SegmentedCurvef").
class SegmentedCurvef : public SegmentedCurve<float>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};

}

WM3_REGISTER_CLASS(Wm3::SegmentedCurvef);
