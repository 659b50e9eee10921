#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// The application's ray query against the ground (its physics or collision
// layer), through which shadow meshes find the ground under their objects. The
// engine only calls it and never deletes it.
class GroundQuery
{
public:
    // What the application reports as the object a ray hit.
    struct HitObject
    {
        // Whether a hit on the object gives the height of the ground under a
        // shadow.
        bool mIsGround = true;
    };

    // One ray's answer, preset by the caller.
    struct Hit
    {
        Vector3f mPoint{0.0f, 0.0f, 0.0f};
        Vector3f mNormal{0.0f, 0.0f, 0.0f};
        // Preset to 1.1; the query may set it, the shadows do not read it.
        float mFraction = 1.1f;
        // Null when the query names no object, which counts as ground.
        const HitObject* mObject = nullptr;
    };

    // Whether the ray from the origin along the direction meets the ground within
    // the distance; a hit fills the point and the normal. The argument is the
    // shadow mesh's query argument, handed on unchanged (typically the object the
    // rays must not hit).
    virtual bool CastRay(Hit& hit, const Vector3f& origin, const Vector3f& direction, float maxDistance,
        void* argument) = 0;

protected:
    ~GroundQuery() = default;
};

}
