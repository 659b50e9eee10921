#pragma once

#include "foundation/core/Array.h"
#include "foundation/resource/BindingInfo.h"

namespace Wm3
{

// The bindings of one engine resource, at most one per renderer that holds a copy
// of it; the list owns its records. A renderer adds a record when it creates the
// graphics-API object, looks its id up whenever it draws with the resource, and
// removes the record when it releases the object.
class BindingList
{
public:
    BindingList(int maxQuantity = 1, int growBy = 1);
    BindingList(const BindingList&) = delete;
    BindingList& operator=(const BindingList&) = delete;
    ~BindingList();

    // Appends the record, which the list owns from then on.
    void Add(BindingInfo* binding);
    // The first record of the renderer, or null.
    BindingInfo* Find(Renderer* renderer) const;
    // Copies the first count bytes of the renderer's id and answers true; without a
    // record zeroes count bytes of the destination and answers false.
    bool GetResourceId(Renderer* renderer, int count, void* destination) const;
    // Frees the renderer's first record and closes its slot; nothing without one.
    void Remove(Renderer* renderer);

    int GetQuantity() const { return mBindings.GetQuantity(); }
    // The records the list has room for before it grows.
    int GetMaxQuantity() const { return mBindings.GetMaxQuantity(); }
    BindingInfo* Get(int i) const { return mBindings[i]; }

private:
    Array<BindingInfo*> mBindings;
};

}
