/*
 * Builds a vector of (slot, element) pairs sorted by slot and answers lookups by binary search
 * over it.
 */
#include "scene/vertexdata/SemanticElementTable.h"

#include <algorithm>

namespace Wm3
{

void SemanticElementTable::Build(const VertexDeclaration* declaration, int elements)
{
    std::vector<Entry> entries;
    for (int k = 0; declaration && k < elements; ++k)
    {
        entries.push_back({Slot(declaration->GetElementSemantic(k), declaration->GetElementSemanticIndex(k)), k});
    }
    // The first element of each slot stays.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.mSlot < b.mSlot; });
    // Because the sort is stable, equal slots stay in declaration order, and unique, which keeps
    // the first of each run, leaves the lowest element.
    entries.erase(std::unique(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.mSlot == b.mSlot; }),
        entries.end());
    entries.shrink_to_fit();
    mEntries = std::move(entries);
}

int SemanticElementTable::Find(int semantic, int index) const
{
    // Out-of-range pairs are refused before Slot is formed, since index SEMANTIC_INDEX_QUANTITY of
    // one semantic would otherwise give the slot of index 0 of the next semantic.
    if (semantic < 0 || semantic >= VertexDeclaration::SEMANTIC_QUANTITY || index < 0
        || index >= VertexDeclaration::SEMANTIC_INDEX_QUANTITY)
    {
        return -1;
    }
    const int slot = Slot(semantic, index);
    const auto found = std::lower_bound(mEntries.begin(), mEntries.end(), slot,
        [](const Entry& entry, int key) { return entry.mSlot < key; });
    return found != mEntries.end() && found->mSlot == slot ? found->mElement : -1;
}

}
