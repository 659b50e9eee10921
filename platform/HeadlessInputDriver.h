#pragma once

#include "platform/InputDevices.h"

#include <memory>

namespace Platform
{

// Inside the platform layer only: the driver HeadlessInput.h scripts.
std::unique_ptr<InputDriver> CreateHeadlessInputDriver();

}
