#pragma once

#include "foundation/core/Array.h"
#include "system/input/InputChange.h"

namespace Wm3
{

// What the input manager delivers its collected changes to.
class InputListener
{
public:
    virtual ~InputListener() = default;
    // A batch of changes in the order they were collected.
    virtual void AddEvents(const Array<InputChange>& changes) = 0;
    // The number of device types to keep values for.
    virtual void SetDeviceCount(int count) = 0;
};

}
