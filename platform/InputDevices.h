#pragma once

#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Buffered keyboards and mice. A driver lists the attached keyboards and makes
// devices; a device reports its capabilities, takes a data format, a buffer size
// and the window it serves, and once acquired buffers one record per key or
// button change and per movement, up to the buffer size, which GetDeviceData
// hands out in order. Results are the Windows values of WinConstants.h:
//
//   DI_OK               records (or none) taken
//   DI_BUFFEROVERFLOW   records taken, but some were lost because the buffer was full
//   DIERR_NOTACQUIRED   the device is not acquired
//   DIERR_INPUTLOST     the device was acquired and lost its window's focus; it is
//                       no longer acquired and its buffer is emptied
//   DIERR_OTHERAPPHASPRIO  Acquire while the window is not in the foreground
//
// Keyboard records carry the key's scan code (a DIK_ value) as offset and 0x80 in
// the data while it is down; mouse records carry DIMOFS_X / DIMOFS_Y with the
// relative movement, DIMOFS_Z with the wheel movement (WHEEL_DELTA a notch) or
// DIMOFS_BUTTON0-3 with 0x80 or 0, data as a signed 32-bit value. Time stamps are
// GetMilliseconds values.
//
// Windows of the X11 display get a driver over their events: X key codes become
// scan codes, the mouse reports raw relative motion, and losing the focus loses
// the devices. Every other window gets the headless driver, whose keyboards,
// mouse and records a program scripts through HeadlessInput.h.
namespace Platform
{

using DeviceGuid = std::array<std::uint8_t, 16>;

// The system keyboard and mouse, {6F1D2B61-D5A0-11CF-BFC7-444553540000} and
// {6F1D2B60-...}, in the byte order Windows stores a GUID.
extern const DeviceGuid GUID_SysKeyboard;
extern const DeviceGuid GUID_SysMouse;

struct InputDeviceIdentity
{
    DeviceGuid mGuid{};
    std::u16string mProductName;
};

struct InputDeviceCapabilities
{
    // DIDC_ATTACHED when the device is attached.
    std::uint32_t mFlags = 0;
    std::int32_t mAxes = 0;
    std::int32_t mButtons = 0;
};

struct InputDeviceRecord
{
    std::uint32_t mOffset = 0;
    std::uint32_t mData = 0;
    std::uint32_t mTimeStamp = 0;
    std::uint32_t mSequence = 0;
};

enum class InputDataFormat
{
    Keyboard,
    Mouse
};

class BufferedInputDevice
{
public:
    virtual ~BufferedInputDevice() = default;

    virtual std::int32_t GetCapabilities(InputDeviceCapabilities& capabilities) = 0;
    virtual std::int32_t SetDataFormat(InputDataFormat format) = 0;
    // The number of records kept between two reads (DIPROP_BUFFERSIZE).
    virtual std::int32_t SetBufferSize(int records) = 0;
    virtual std::int32_t SetCooperativeLevel(WindowHandle window, std::uint32_t flags) = 0;
    virtual std::int32_t Acquire() = 0;
    virtual std::int32_t Unacquire() = 0;
    // Takes at most count records, oldest first; count becomes the number taken.
    virtual std::int32_t GetDeviceData(InputDeviceRecord* records, int& count) = 0;
};

class InputDriver
{
public:
    virtual ~InputDriver() = default;

    // The attached keyboards, in the system's order.
    virtual std::vector<InputDeviceIdentity> EnumerateKeyboards() = 0;
    // A device for the GUID (a keyboard listed, or GUID_SysMouse); a failure
    // result leaves the device null.
    virtual std::int32_t CreateDevice(const DeviceGuid& guid, std::unique_ptr<BufferedInputDevice>& device) = 0;
};

// The driver for the devices of the window's input; null when none can be made.
std::unique_ptr<InputDriver> CreateInputDriver(WindowHandle window);

// The millisecond clock of the records' time stamps; it wraps after 2^32 ms.
std::uint32_t GetMilliseconds();

}
