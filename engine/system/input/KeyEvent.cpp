/*
 * Builds and copies key events: Set fills every field at once, and CopyFrom copies the Event part,
 * then the key fields of another key event, giving the copy a mouse event of its own so that the
 * two never share one.
 */
#include "system/input/KeyEvent.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(KeyEvent, Event, "Wm3.KeyEvent");
WM3_IMPLEMENT_FACTORY(KeyEvent);

KeyEvent::KeyEvent()
    : Event(nullptr, 0)
{
}

void KeyEvent::Set(std::int32_t device, std::int32_t key, char16_t character, bool pressed, MouseEvent* mouse)
{
    mDevice = device;
    mKey = key;
    mCharacter = character;
    mPressed = pressed;
    mMouse = mouse;
}

void KeyEvent::CopyFrom(const RttiObject& other)
{
    Event::CopyFrom(other);
    if (!other.IsDerivedFrom(ClassType()))
    {
        return;
    }
    const KeyEvent& key = static_cast<const KeyEvent&>(other);
    mDevice = key.mDevice;
    mKey = key.mKey;
    mCharacter = key.mCharacter;
    mPressed = key.mPressed;
    if (!key.mMouse)
    {
        mMouse = nullptr;
        return;
    }
    // Filled before it replaces the held one, which may be the source's own.
    SmartPointer<MouseEvent> mouse(static_cast<MouseEvent*>(Object::CreateFromRtti(MouseEvent::ClassType())));
    // When the factory yields no mouse event, the copy ends up holding none.
    if (mouse)
    {
        mouse->CopyFrom(*key.mMouse);
    }
    mMouse = mouse;
}

}
