#pragma once

namespace Wm3
{

// Element index of the array when it can hold it; null for a missing array or an
// index past its maximum quantity.
template <class A>
auto* InstanceSlot(A* array, int index)
{
    return array && index < array->GetMaxQuantity() ? array->GetData() + index : nullptr;
}

template <class A>
void MarkInstancesChanged(A* array)
{
    if (array)
    {
        array->MarkChanged();
    }
}

}
