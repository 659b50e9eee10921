#pragma once

#include <functional>

namespace TestSupport
{

// Asks the condition every few milliseconds until it holds: false when it still
// does not after 20 seconds, which only a hang reaches.
bool Eventually(const std::function<bool()>& condition);

}
