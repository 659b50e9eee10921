#pragma once

namespace Wm3
{

// The ground cover's density at a point of the x-z plane, implemented by the
// application: 0 (none) to 255 (full).
class ParticleDensityMap
{
public:
    virtual ~ParticleDensityMap() = default;
    virtual int Sample(float x, float z, int flags) = 0;
};

}
