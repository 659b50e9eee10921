#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/Object.h"

namespace Wm3
{

// The game's configuration of a race track. The game fills and reads the values;
// none of them is saved: the record is Object's, so a loaded track configuration
// has its name and the values of a new one.
class TrackConfig : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    TrackConfig();

    String mFirstText;
    int mNumber = 0;
    String mSecondText;
    String mThirdText;
    String mFourthText;
    float mFirstValue = 0.0f;
    // Holds one value, 0, from the start; growth step 1.
    Array<float> mValues;
    float mSecondValue = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::TrackConfig);
