#pragma once

#include "foundation/core/String.h"

namespace Updater
{

// A short text that differs from call to call, for query strings that must defeat
// caches and for names of downloaded files: the millisecond tick count and the low
// and high 32 bits of the nanosecond counter, each in lower-case hexadecimal
// without padding ("%x%x%x").
Wm3::String MakeUniqueId();

}
