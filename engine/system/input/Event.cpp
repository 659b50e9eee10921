/*
 * Registers Event's type record and stores its source and code.
 */
#include "system/input/Event.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Event, RttiObject, "Wm3.Event");

Event::Event(Object* source, std::int32_t code)
    : mSource(source), mCode(code)
{
}

}
