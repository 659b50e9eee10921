#pragma once

#include <cstddef>

namespace Platform
{

// An uninitialised block that std::free releases and std::realloc resizes; null
// when there is no memory. A block of image size (8 MiB and more) is placed on
// huge pages where the system offers them, which makes its first touch several
// times cheaper.
void* AllocateBlock(std::size_t size);

}
