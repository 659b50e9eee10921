/*
 * Converts a device's product name to narrow text for its name.
 */
#include "system/input/InputDevice.h"

#include "foundation/application/System.h"

namespace Wm3
{

void InputDevice::SetName(const std::u16string& productName)
{
    std::string name;
    System::WideToAscii(productName, name);
    mName = String(name.c_str());
}

}
