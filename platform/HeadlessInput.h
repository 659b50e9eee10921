#pragma once

#include "platform/InputDevices.h"

#include <cstdint>
#include <string>

// The script of the headless input driver (InputDevices.h): which keyboards and
// mouse exist, whether the program's windows are in the foreground, what the
// user does and which driver steps fail. The script is process-wide and applies
// to devices made before and after each call.
namespace Platform::HeadlessInput
{

// The steps of a device's life that a script can make fail.
enum class Step
{
    CreateDevice,
    SetDataFormat,
    SetCooperativeLevel,
    SetBufferSize,
    Acquire,
    GetDeviceData
};

// Back to the start: no keyboard, an attached mouse, windows in the foreground,
// no failures.
void Reset();

// Adds an attached keyboard and answers its index, 0 for the first.
int AddKeyboard(const std::u16string& productName);
// Whether the keyboard or the mouse reports itself attached in its capabilities;
// a keyboard that is not attached is not listed either.
void SetKeyboardAttached(int keyboard, bool attached);
void SetMouseAttached(bool attached);

// With the foreground false, Acquire fails and acquired devices are lost.
void SetForeground(bool foreground);

// The step answers the result for every device of the format from now on; DI_OK
// ends the failure.
void SetFailure(InputDataFormat format, Step step, std::int32_t result);

// What the user does; each becomes one record of every acquired device of its
// kind (keyboards: of that keyboard only).
void PressKey(int keyboard, int scanCode, bool pressed);
void MoveMouse(int dx, int dy);
// Notches of the wheel, WHEEL_DELTA each; negative towards the user.
void TurnWheel(int notches);
// Buttons 0-3: left, right, middle, fourth.
void PressMouseButton(int button, bool pressed);
// A mouse record as it is, for offsets the standard format does not name.
void PushMouseRecord(std::uint32_t offset, std::uint32_t data);

}
