#pragma once

#include "foundation/curves/SegmentedCurve.h"

namespace Wm3
{

// A chord-sampled B-spline curve in double arithmetic ("Wm3.SegmentedCurved").
class SegmentedCurved : public SegmentedCurve<double>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};

}

WM3_REGISTER_CLASS(Wm3::SegmentedCurved);
