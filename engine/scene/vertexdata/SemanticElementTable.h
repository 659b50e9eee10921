#pragma once

#include "scene/vertexdata/VertexDeclaration.h"

namespace Wm3
{

// Which element of a declaration carries each semantic and semantic index, so a
// buffer finds a stream without walking its declaration. Where a declaration names
// a semantic and index twice, the first element wins.
class SemanticElementTable
{
public:
    SemanticElementTable();

    // The table of the declaration's first elements elements; empty for null.
    void Build(const VertexDeclaration* declaration, int elements);
    // The element of the semantic and index, or -1 for one outside the tables or
    // in no element.
    int Find(int semantic, int index) const;

private:
    static constexpr int SLOTS = VertexDeclaration::SEMANTIC_QUANTITY * VertexDeclaration::SEMANTIC_INDEX_QUANTITY;

    int mElements[SLOTS];
};

}
