/*
 * Reads Linux joystick devices through the js event interface behind the JoystickDriver interface.
 * The default driver opens /dev/input/jsN on the first query for N, keeps the descriptor and the
 * axis and button state built from its events, and on each GetPosition drains the queued events
 * into that state before copying it out. A failed read or ioctl closes the device, so the next
 * call opens it again. One mutex serializes every call; GetJoystickDriver hands out this driver
 * unless SetJoystickDriver stored another.
 */
#include "platform/Joystick.h"

#include "platform/WinConstants.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace Platform
{

namespace
{

// Matches the header's numbers 0-15; higher numbers get JOYERR_PARMS, lower ones that can't be
// opened JOYERR_UNPLUGGED.
constexpr unsigned int gsJoystickCount = 16;

// The joystick devices stay open once found, each with the state its events have
// built so far.
class LinuxJoystickDriver : public JoystickDriver
{
public:
    unsigned int GetCapabilities(unsigned int joystick, JoystickCapabilities& capabilities) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        Device* device = Open(joystick);
        if (!device)
        {
            return joystick < gsJoystickCount ? JOYERR_UNPLUGGED : JOYERR_PARMS;
        }
        unsigned char axes = 0;
        unsigned char buttons = 0;
        char name[128] = {};
        // Axis and button counts are required; failing either closes the device so a later call
        // reopens it.
        if (ioctl(device->mDescriptor, JSIOCGAXES, &axes) < 0
            || ioctl(device->mDescriptor, JSIOCGBUTTONS, &buttons) < 0)
        {
            Close(*device);
            return JOYERR_UNPLUGGED;
        }
        // Passing one byte less than the buffer keeps its last byte zero, so the loop below ends;
        // an unreadable name becomes empty.
        if (ioctl(device->mDescriptor, JSIOCGNAME(sizeof(name) - 1), name) < 0)
        {
            name[0] = 0;
        }
        capabilities = JoystickCapabilities();
        for (const char* c = name; *c; ++c)
        {
            // Bytes of 128 and up become '?', so a UTF-8 name is not decoded.
            capabilities.mProductName += static_cast<char16_t>(static_cast<unsigned char>(*c) < 128 ? *c : '?');
        }
        capabilities.mAxisCount = axes;
        capabilities.mButtonCount = buttons;
        // All six ranges are filled even when the device has fewer axes.
        for (int i = 0; i < JoystickAxisCount; ++i)
        {
            capabilities.mMinimum[i] = -32767;
            capabilities.mMaximum[i] = 32767;
        }
        return JOYERR_NOERROR;
    }

    unsigned int GetPosition(unsigned int joystick, JoystickPosition& position) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        Device* device = Open(joystick);
        if (!device)
        {
            return joystick < gsJoystickCount ? JOYERR_UNPLUGGED : JOYERR_PARMS;
        }
        js_event event{};
        ssize_t got = 0;
        // The descriptor is non-blocking, so this drains the queue and stops when read returns
        // less than a whole event.
        while ((got = read(device->mDescriptor, &event, sizeof(event))) == static_cast<ssize_t>(sizeof(event)))
        {
            // Masking JS_EVENT_INIT lets the events that report the state right after opening set
            // it like ordinary ones.
            const unsigned char type = event.type & ~JS_EVENT_INIT;
            if (type == JS_EVENT_AXIS && event.number < JoystickAxisCount)
            {
                device->mPosition.mAxes[event.number] = event.value;
            }
            else if (type == JS_EVENT_BUTTON && event.number < 32)
            {
                // Button numbers 32 and up don't fit the mask and are dropped; a nonzero value
                // sets the bit, zero clears it.
                const std::uint32_t bit = 1u << event.number;
                device->mPosition.mButtons = event.value ? device->mPosition.mButtons | bit
                                                         : device->mPosition.mButtons & ~bit;
            }
        }
        // EAGAIN only means the queue is empty; any other read error closes the device and reports
        // it unplugged.
        if (got < 0 && errno != EAGAIN)
        {
            Close(*device);
            return JOYERR_UNPLUGGED;
        }
        position = device->mPosition;
        return JOYERR_NOERROR;
    }

private:
    struct Device
    {
        int mDescriptor = -1;
        JoystickPosition mPosition;
    };

    Device* Open(unsigned int joystick)
    {
        if (joystick >= gsJoystickCount)
        {
            return nullptr;
        }
        Device& device = mDevices[joystick];
        if (device.mDescriptor < 0)
        {
            char path[32];
            std::snprintf(path, sizeof(path), "/dev/input/js%u", joystick);
            device.mDescriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // A fresh open starts from a zeroed state, so nothing carries over from a device
            // previously at this number.
            device.mPosition = JoystickPosition();
        }
        return device.mDescriptor < 0 ? nullptr : &device;
    }

    static void Close(Device& device)
    {
        close(device.mDescriptor);
        device.mDescriptor = -1;
    }

    std::mutex mLock;
    Device mDevices[gsJoystickCount];
};

std::atomic<JoystickDriver*>& ReplacedDriver()
{
    static std::atomic<JoystickDriver*> sDriver{nullptr};
    return sDriver;
}

}

JoystickDriver& GetJoystickDriver()
{
    // Made on first call and never deleted.
    static LinuxJoystickDriver* sLinux = new LinuxJoystickDriver;
    // Read on every call, so a replacement or its removal takes effect at once.
    JoystickDriver* replaced = ReplacedDriver().load();
    return replaced ? *replaced : *sLinux;
}

void SetJoystickDriver(JoystickDriver* driver)
{
    ReplacedDriver().store(driver);
}

}
