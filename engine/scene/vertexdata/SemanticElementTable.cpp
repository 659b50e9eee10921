#include "scene/vertexdata/SemanticElementTable.h"

#include <algorithm>
#include <iterator>

namespace Wm3
{

SemanticElementTable::SemanticElementTable()
{
    std::fill(std::begin(mElements), std::end(mElements), -1);
}

void SemanticElementTable::Build(const VertexDeclaration* declaration, int elements)
{
    std::fill(std::begin(mElements), std::end(mElements), -1);
    if (!declaration)
    {
        return;
    }
    for (int k = 0; k < elements; ++k)
    {
        int& slot = mElements[declaration->GetElementSemantic(k) * VertexDeclaration::SEMANTIC_INDEX_QUANTITY
            + declaration->GetElementSemanticIndex(k)];
        if (slot < 0)
        {
            slot = k;
        }
    }
}

int SemanticElementTable::Find(int semantic, int index) const
{
    if (semantic < 0 || semantic >= VertexDeclaration::SEMANTIC_QUANTITY || index < 0
        || index >= VertexDeclaration::SEMANTIC_INDEX_QUANTITY)
    {
        return -1;
    }
    return mElements[semantic * VertexDeclaration::SEMANTIC_INDEX_QUANTITY + index];
}

}
