#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>

namespace Wm3
{

// The game's advertising manager's record of one registered target's renderer
// data (its AdManager::RendererEntry), deleted with the registration. The manager
// fills and reads the lists; this record fixes their kinds and the order in which
// the record's destruction frees them, the reverse of the order below: the three
// last pointer lists (the last first), the second counted list (releasing its
// objects), the table, the pointer list, the first counted list, the names.
struct AdRendererEntry
{
    AdRendererEntry() = default;
    AdRendererEntry(const AdRendererEntry&) = delete;
    AdRendererEntry& operator=(const AdRendererEntry&) = delete;

    std::uint32_t mKey = 0;
    Array<String> mNames;
    Array<SmartPointer<Object>> mObjects;
    Array<void*> mPointers;
    HashTable<void*, void*> mPointerTable{128};
    Array<SmartPointer<Object>> mMoreObjects;
    Array<void*> mMorePointers[3];
};

}
