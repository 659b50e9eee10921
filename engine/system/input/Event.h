#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/WeakPointer.h"

#include <cstdint>

namespace Wm3
{

// The base of the events through which input reaches the application. Its type
// record names "Wm3.RttiObject" as its base, not "Wm3.Object", so type queries do
// not see events as objects, although they are counted and named like any.
// Loading and saving stream only the Object part: no event field is ever written
// to an object file.
class Event : public Object
{
    WM3_DECLARE_RTTI;

public:
    Event(Object* source, std::int32_t code);

    // Linked without a reference, null once gone; the front end's events give both
    // their meaning.
    Object* GetSource() const { return mSource; }
    std::int32_t GetCode() const { return mCode; }

private:
    WeakPointer<Object> mSource;
    std::int32_t mCode;
};

}
