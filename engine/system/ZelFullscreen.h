#pragma once

#include "foundation/core/Array.h"
#include "foundation/application/System.h"

namespace Wm3
{

// The display's screen modes of at least 640 x 480, in the display's order (each
// fullscreen, without a screen ratio), and switching to one of them; a display
// that lists none offers 640 x 480, 32 bits, 60 Hz. A switch lasts until the
// process ends, however it ends. The fullscreen flag and the screen ratio the
// operations take are ignored.
class ZelFullscreen
{
public:
    ZelFullscreen();

    // The listed mode of that size with the wanted bits (16 for 0) and the highest
    // refresh rate up to the given one (60 for less), the last listed among
    // equals; width 0 when none qualifies.
    DisplayMode FindMode(int width, int height, bool fullscreen, int bits, int refreshRate, float screenRatio) const;
    bool IsListed(int width, int height, bool fullscreen, int bits, int refreshRate, float screenRatio) const;
    // Switches the display to a listed mode; false, with a log line, when it is
    // not listed or the display refuses.
    bool SetMode(int width, int height, bool fullscreen, int bits, int refreshRate, float screenRatio);

    const Array<DisplayMode>& GetModes() const { return mModes; }

private:
    Array<DisplayMode> mModes{0, 1};
};

}
