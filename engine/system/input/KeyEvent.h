#pragma once

#include "foundation/object/SmartPointer.h"
#include "system/input/MouseEvent.h"

#include <cstdint>

namespace Wm3
{

// A key or button change with the pointer's position at that moment. Keys are
// engine key codes (KeyTable): 58 stands for every character key, which the
// character then names; the mouse's buttons and wheel are 19 to 23.
class KeyEvent : public Event
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Device -1, key 58, character 0xFFFF, not pressed, no mouse event.
    KeyEvent();

    // Device 0 is the keyboard, 1 the mouse. The event holds one reference to the
    // mouse event (null for none), taken before the one it replaces is released.
    void Set(std::int32_t device, std::int32_t key, char16_t character, bool pressed, MouseEvent* mouse);

    std::int32_t GetDevice() const { return mDevice; }
    std::int32_t GetKey() const { return mKey; }
    char16_t GetCharacter() const { return mCharacter; }
    bool IsPressed() const { return mPressed; }
    MouseEvent* GetMouse() const { return mMouse; }

    // The other key event's values and a mouse event of its own that copies the
    // other's position; when the other holds no mouse event, neither does the copy.
    void CopyFrom(const RttiObject& other) override;

private:
    std::int32_t mDevice = -1;
    std::int32_t mKey = 58;
    char16_t mCharacter = 0xFFFF;
    bool mPressed = false;
    SmartPointer<MouseEvent> mMouse;
};
WM3_REGISTER_CLASS(KeyEvent);

}
