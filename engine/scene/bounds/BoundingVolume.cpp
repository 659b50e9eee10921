/*
 * Registers BoundingVolume's type and loader; loading reads the SceneObject part only when the
 * stream has data.
 */
#include "scene/bounds/BoundingVolume.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(BoundingVolume, SceneObject, "Wm3.BoundingVolume");
WM3_IMPLEMENT_REGISTRATION(BoundingVolume);

void BoundingVolume::Load(Stream& stream, LinkRecord& record)
{
    if (stream.HasData())
    {
        SceneObject::Load(stream, record);
    }
}

}
