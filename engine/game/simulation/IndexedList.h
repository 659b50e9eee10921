#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"

namespace Wm3
{

// Takes the entry at a position out of a list whose positions an index table
// records: later entries move down one place and every recorded position above the
// removed one is lowered with them. The caller has found the key's position.
template <class K, class T>
void RemoveIndexedEntry(Array<T>& list, HashTable<K, int>& positions, const K& key, int position)
{
    list.RemoveAt(position);
    positions.Remove(key);
    for (int* recorded = positions.GetFirst(); recorded; recorded = positions.GetNext())
    {
        if (*recorded > position)
        {
            --*recorded;
        }
    }
}

}
