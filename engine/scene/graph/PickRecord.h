#pragma once

#include "foundation/object/SmartPointer.h"

namespace Wm3
{

class Spatial;

// One hit of a pick: the object the ray met and the ray parameter of the hit. The
// caller of a pick owns the records it receives.
class PickRecord
{
public:
    PickRecord(Spatial* intersected, float rayParameter);
    virtual ~PickRecord();

    SmartPointer<Spatial> mIntersected;
    float mRayParameter;
};

}
