#pragma once

namespace Wm3
{

// The light at a point, implemented by the application: 0 (dark) to 255.
class ParticleLightSampler
{
public:
    virtual ~ParticleLightSampler() = default;
    virtual int Sample(const float position[3], int flags) = 0;
};

}
