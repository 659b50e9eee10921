#pragma once

#include <cstddef>

namespace Platform
{

// An uninitialised block that std::free releases and std::realloc resizes; null
// when there is no memory. A block of image size (8 MiB and more) is placed on
// huge pages where the system offers them, which makes its first touch several
// times cheaper. From the first such block on, blocks up to 32 MiB come from the
// heap and freed ones are kept for the next (up to 256 MiB of them), so that a
// converter decoding image after image reuses its pages rather than having the
// system map and clear new ones each time; larger blocks are mapped on their
// own and go back to the system when freed.
void* AllocateBlock(std::size_t size);

// For a program that converts image after image on several threads: every
// thread allocates from one heap, which grows in large steps on huge pages, so
// that the pages one image freed serve the next on any thread, and new ones are
// mapped 2 MiB at a time. From the first block of image size on, the thread that
// takes a block brings the heap's pages into memory a little past it, so that no
// thread meets a new page while it holds the heap's lock. Call before other
// threads start.
void ShareHeapOnHugePages();

}
