/*
 * Polls one joystick through the joystick driver and reports only changes. The last reported value
 * of each axis and button is kept, and a new value goes to the manager only when it differs. The
 * constructor clamps the button count so the loop never passes the 32 stored states.
 */
#include "system/input/WinJoystickInput.h"

#include "platform/WinConstants.h"
#include "system/input/InputManager.h"

#include <algorithm>
#include <cmath>

namespace Wm3
{

WinJoystickInput::WinJoystickInput(unsigned int joystick)
    : mJoystick(joystick)
{
    Platform::GetJoystickDriver().GetCapabilities(mJoystick, mCapabilities);
    SetName(mCapabilities.mProductName);
    mAxisCount = static_cast<std::int32_t>(std::min(mCapabilities.mAxisCount, 6u));
    mKeyCount = static_cast<std::int32_t>(std::min(mCapabilities.mButtonCount, 32u));
}

void WinJoystickInput::Poll(InputManager& manager)
{
    Platform::JoystickPosition position;
    if (Platform::GetJoystickDriver().GetPosition(mJoystick, position) != Platform::JOYERR_NOERROR)
    {
        // A failed read reports nothing and keeps the last values, so the next good read is
        // compared against them.
        return;
    }
    for (int i = 0; i < mAxisCount; ++i)
    {
        const float value = GetAxisValue(position, i);
        if (std::fabs(value - mLastAxes[i]) > 0.01f)
        {
            // The kept value moves only when a change is reported, so a drift of 0.005 per poll is
            // reported on the third poll, at 0.015.
            manager.InsertEvent(this, -2000 - i, value);
            mLastAxes[i] = value;
        }
    }
    for (int j = 0; j < mKeyCount; ++j)
    {
        const bool pressed = (position.mButtons >> j) & 1u;
        if (pressed != mLastButtons[j])
        {
            manager.InsertEvent(this, 2000 + j, pressed ? 1.0f : 0.0f);
            mLastButtons[j] = pressed;
        }
    }
}

float WinJoystickInput::GetAxisValue(const Platform::JoystickPosition& position, int i) const
{
    if (i < 0 || i >= Platform::JoystickAxisCount)
    {
        return -1.0f;
    }
    const std::int64_t minimum = mCapabilities.mMinimum[i];
    const std::int64_t range = std::int64_t(mCapabilities.mMaximum[i]) - minimum;
    if (range <= 0)
    {
        return 0.0f;
    }
    // Example: a range of 0 to 65535 and a position of 49151 give 2 * 49151 / 65535 - 1 ≈ 0.5.
    return 2.0f * static_cast<float>(position.mAxes[i] - minimum) / static_cast<float>(range) - 1.0f;
}

}
