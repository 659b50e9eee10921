#pragma once

namespace Wm3
{

// Told the screen ratio whenever the system's display mode is set. A derived
// system installs one; the system owns it.
class DisplayListener
{
public:
    virtual ~DisplayListener() = default;
    virtual void SetScreenRatio(float screenRatio) = 0;
};

}
