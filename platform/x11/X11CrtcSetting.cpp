/*
 * Records a RandR CRTC's mode, position, rotation and outputs, puts it back with Apply, and
 * carries it between processes as decimal strings. ToArguments writes crtc, mode, x, y and
 * rotation, then one string per output. FromArguments checks each string against the range its
 * wire type allows and fills the setting only when every string passes.
 */
#include "platform/x11/X11CrtcSetting.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace Platform::X11
{

namespace
{

// A whole decimal number within the limits; false for anything else.
bool ParseNumber(const std::string& text, long long lowest, long long highest, long long& number)
{
    if (text.empty())
    {
        return false;
    }
    // errno is cleared because strtoll sets it only on overflow, so a stale value left by earlier
    // code would reject a good number.
    char* end = nullptr;
    errno = 0;
    number = std::strtoll(text.c_str(), &end, 10);
    // The end check refuses trailing text: base 10 stops "0x1F" at the x, so it fails.
    return errno == 0 && *end == '\0' && number >= lowest && number <= highest;
}

}

CrtcSetting::CrtcSetting(RRCrtc crtc, const XRRCrtcInfo& info)
    : mCrtc(crtc), mMode(info.mode), mX(info.x), mY(info.y), mRotation(info.rotation),
      mOutputs(info.outputs, info.outputs + info.noutput)
{
}

bool CrtcSetting::Apply(::Display* display) const
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
    {
        return false;
    }
    // XRRSetCrtcConfig takes a non-const output array, so this const method passes a copy of the
    // member.
    std::vector<RROutput> outputs = mOutputs;
    const Status status = XRRSetCrtcConfig(display, resources, mCrtc, CurrentTime, mX, mY, mMode, mRotation,
        outputs.data(), static_cast<int>(outputs.size()));
    XRRFreeScreenResources(resources);
    // XSync waits until the server has handled everything sent so far, so any X error from the
    // request arrives before the call returns.
    XSync(display, False);
    return status == RRSetConfigSuccess;
}

std::vector<std::string> CrtcSetting::ToArguments() const
{
    std::vector<std::string> arguments = {std::to_string(mCrtc), std::to_string(mMode), std::to_string(mX),
        std::to_string(mY), std::to_string(mRotation)};
    for (RROutput output : mOutputs)
    {
        arguments.push_back(std::to_string(output));
    }
    return arguments;
}

bool CrtcSetting::FromArguments(const std::vector<std::string>& arguments, CrtcSetting& setting)
{
    // XIDs are 29 bits; positions and rotations are 16-bit quantities on the wire.
    constexpr long long largestId = 0x1FFFFFFF;
    long long values[5] = {};
    const long long lowest[5] = {1, 0, SHRT_MIN, SHRT_MIN, 0};
    const long long highest[5] = {largestId, largestId, SHRT_MAX, SHRT_MAX, USHRT_MAX};
    // Five fixed fields come first; a CRTC with no outputs gives exactly five strings.
    if (arguments.size() < 5)
    {
        return false;
    }
    for (int i = 0; i < 5; ++i)
    {
        if (!ParseNumber(arguments[static_cast<std::size_t>(i)], lowest[i], highest[i], values[i]))
        {
            return false;
        }
    }
    std::vector<RROutput> outputs;
    for (std::size_t i = 5; i < arguments.size(); ++i)
    {
        long long output = 0;
        if (!ParseNumber(arguments[i], 1, largestId, output))
        {
            return false;
        }
        outputs.push_back(static_cast<RROutput>(output));
    }
    // Reached only once every string has parsed, so a refused list leaves the setting as it was.
    setting.mCrtc = static_cast<RRCrtc>(values[0]);
    setting.mMode = static_cast<RRMode>(values[1]);
    setting.mX = static_cast<int>(values[2]);
    setting.mY = static_cast<int>(values[3]);
    setting.mRotation = static_cast<Rotation>(values[4]);
    setting.mOutputs = std::move(outputs);
    return true;
}

}
