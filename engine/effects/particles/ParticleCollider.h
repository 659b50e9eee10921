#pragma once

#include <cstdint>

namespace Wm3
{

// A ground the particles bounce on, implemented by the application. The caller
// presets mParameter to 1.1 and mFlags to 0 and reads the hit point and normal.
class ParticleCollider
{
public:
    struct Hit
    {
        float mPoint[3] = {0.0f, 0.0f, 0.0f};
        float mNormal[3] = {0.0f, 0.0f, 0.0f};
        float mParameter = 1.1f;
        std::int32_t mFlags = 0;
    };

    virtual ~ParticleCollider() = default;
    // True when the ray from the origin along the direction hits within the
    // distance; the particle systems pass filter -1.
    virtual bool CastRay(Hit& hit, const float origin[3], const float direction[3], float maxDistance,
        int filter) = 0;
};

}
