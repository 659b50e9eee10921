#include "scene/vertexdata/VertexAccess.h"

namespace Wm3
{

void VertexAccess::Place(Array<VertexAccess*>& list, VertexAccess* access)
{
    const int place = Find(list, nullptr);
    if (place < 0)
    {
        list.Append(access);
    }
    else
    {
        list[place] = access;
    }
}

int VertexAccess::Find(const Array<VertexAccess*>& list, const VertexAccess* access)
{
    for (int i = 0; i < list.GetQuantity(); ++i)
    {
        if (list[i] == access)
        {
            return i;
        }
    }
    return -1;
}

}
