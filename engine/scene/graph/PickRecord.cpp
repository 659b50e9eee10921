/*
 * Builds a pick hit holding a reference to the intersected spatial and its ray parameter.
 */
#include "scene/graph/PickRecord.h"

#include "scene/graph/Spatial.h"

namespace Wm3
{

PickRecord::PickRecord(Spatial* intersected, float rayParameter)
    : mIntersected(intersected),
      mRayParameter(rayParameter)
{
}

PickRecord::~PickRecord() = default;

}
