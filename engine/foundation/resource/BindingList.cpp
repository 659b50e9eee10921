/*
 * Stores one resource's owned binding records in an array, and finds them, copies ids from them
 * and frees them per renderer by linear search.
 */
#include "foundation/resource/BindingList.h"

#include <cstring>

namespace Wm3
{

BindingList::BindingList(int maxQuantity, int growBy)
    : mBindings(maxQuantity, growBy)
{
}

BindingList::~BindingList()
{
    // Records still held at destruction are freed here, since the list owns them.
    for (int i = 0; i < mBindings.GetQuantity(); ++i)
    {
        delete mBindings[i];
    }
}

void BindingList::Add(BindingInfo* binding)
{
    mBindings.Append(binding);
}

BindingInfo* BindingList::Find(Renderer* renderer) const
{
    for (int i = 0; i < mBindings.GetQuantity(); ++i)
    {
        if (mBindings[i]->GetRenderer() == renderer)
        {
            return mBindings[i];
        }
    }
    return nullptr;
}

bool BindingList::GetResourceId(Renderer* renderer, int count, void* destination) const
{
    if (const BindingInfo* binding = Find(renderer))
    {
        binding->GetId().Get(count, destination);
        return true;
    }
    // A negative count zeroes nothing.
    std::memset(destination, 0, static_cast<std::size_t>(count < 0 ? 0 : count));
    return false;
}

void BindingList::Remove(Renderer* renderer)
{
    for (int i = 0; i < mBindings.GetQuantity(); ++i)
    {
        if (mBindings[i]->GetRenderer() == renderer)
        {
            // Only the first match is freed; the loop ends here because RemoveAt closes the slot.
            delete mBindings[i];
            mBindings.RemoveAt(i);
            return;
        }
    }
}

}
