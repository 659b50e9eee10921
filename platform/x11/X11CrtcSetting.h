#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>
#include <vector>

// Inside the platform layer only: what a RandR CRTC shows (its mode, position,
// rotation and outputs), enough to put it back later, from this process or from
// another one.
namespace Platform::X11
{

class CrtcSetting
{
public:
    CrtcSetting() = default;
    // The setting the information describes.
    CrtcSetting(RRCrtc crtc, const XRRCrtcInfo& info);

    // Gives the CRTC this setting again; false when the server refuses.
    bool Apply(::Display* display) const;

    // As decimal arguments of a command line, and back: FromArguments takes exactly
    // what ToArguments gave and refuses anything else.
    std::vector<std::string> ToArguments() const;
    static bool FromArguments(const std::vector<std::string>& arguments, CrtcSetting& setting);

private:
    RRCrtc mCrtc = 0;
    RRMode mMode = 0;
    int mX = 0;
    int mY = 0;
    Rotation mRotation = RR_Rotate_0;
    std::vector<RROutput> mOutputs;
};

}
