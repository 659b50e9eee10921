#pragma once

#include "scene/vertexdata/VertexDeclaration.h"

#include <vector>

namespace Wm3
{

// Which element of a declaration carries each semantic and semantic index, so a
// buffer finds a stream without walking its declaration. Where a declaration names
// a semantic and index twice, the first element wins. Every vertex buffer holds
// one, so it keeps only the pairs its elements name.
class SemanticElementTable
{
public:
    // The table of the declaration's first elements elements; empty for null.
    void Build(const VertexDeclaration* declaration, int elements);
    // The element of the semantic and index, or -1 for one outside the tables or
    // in no element.
    int Find(int semantic, int index) const;

private:
    struct Entry
    {
        int mSlot;
        int mElement;
    };

    static int Slot(int semantic, int index) { return semantic * VertexDeclaration::SEMANTIC_INDEX_QUANTITY + index; }

    // By slot, one per slot.
    std::vector<Entry> mEntries;
};

}
