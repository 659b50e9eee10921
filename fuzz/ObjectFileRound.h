#pragma once

#include "foundation/object/Object.h"
#include "foundation/objectfile/Stream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

// What the object-file targets do with an input: load and link it, let the
// target use each top-level object as the engine would, then save everything
// again.
template <class Visit>
void LoadVisitAndSave(const std::uint8_t* data, std::size_t size, Visit visit)
{
    if (size > INT_MAX)
    {
        return;
    }
    Wm3::Stream stream;
    if (!stream.Load(reinterpret_cast<const char*>(data), static_cast<int>(size)) || !stream.Link(nullptr))
    {
        return;
    }
    for (int i = 0; i < stream.GetObjectQuantity(); ++i)
    {
        visit(stream.GetObjectAt(i));
    }
    stream.PrepareSave();
    char* buffer = nullptr;
    int saved = 0;
    if (stream.Save(buffer, saved))
    {
        std::free(buffer);
    }
}
