/*
 * Holds and copies a pointer position; CopyFrom always copies the Event part and takes the
 * coordinates only from another mouse event.
 */
#include "system/input/MouseEvent.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(MouseEvent, Event, "Wm3.MouseEvent");
WM3_IMPLEMENT_FACTORY(MouseEvent);

MouseEvent::MouseEvent()
    : Event(nullptr, 0)
{
}

void MouseEvent::SetPosition(float x, float y)
{
    mX = x;
    mY = y;
}

void MouseEvent::CopyFrom(const RttiObject& other)
{
    Event::CopyFrom(other);
    if (other.IsDerivedFrom(ClassType()))
    {
        const MouseEvent& mouse = static_cast<const MouseEvent&>(other);
        mX = mouse.mX;
        mY = mouse.mY;
    }
}

}
