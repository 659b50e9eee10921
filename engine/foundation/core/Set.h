#pragma once

#include "foundation/core/Allocate.h"
#include "foundation/core/BuildFlavour.h"
#include "foundation/core/SetBase.h"
#include "foundation/core/String.h"
#include "foundation/core/TypeName.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace Wm3
{

// A small unordered set kept in an array and searched linearly. It starts with
// capacity 1 and growth step 1 and grows by the growth step when full; removal
// moves the last element into the freed place.
//
// In the updater's build a set of Strings keeps its elements in ascending byte
// order instead: an element goes in front of the first greater one, removal moves
// the later elements down, and a full set grows to the larger of capacity + growth
// step and trunc(capacity * 1.1).
template <class T>
class Set : public SetBase
{
public:
    static constexpr bool KeepsOrder = UpdaterBuild && std::is_same_v<T, String>;

    Set();
    Set(const Set&) = delete;
    Set& operator=(const Set&) = delete;
    ~Set() override;

    int GetQuantity() const override { return mQuantity; }
    int GetMaxQuantity() const { return mMaxQuantity; }
    int GetGrowBy() const { return mGrowBy; }
    // The short type name of the elements, such as "Int".
    const char* GetElementTypeText() const { return mElementTypeText; }
    const T& operator[](int index) const;

    // False when an equal element is present.
    bool Insert(const T& value);
    // False when no element equals the value.
    bool Remove(const T& value);

    void Reset(int maxQuantity) override;
    int GetElementSize() const override { return static_cast<int>(sizeof(T)); }
    void* GetData() override { return mElements; }
    const char* GetElementTypeName(bool attributeName) const override { return GetTypeName<T>(attributeName); }
    void* GetElementAddress(int index) override { return GetReflectedAddress(mElements[index]); }
    void SetElementAt(int index, const void* value) override { mElements[index] = *static_cast<const T*>(value); }
    void SetQuantity(int quantity) override;
    bool InsertElement(const void* value) override { return Insert(*static_cast<const T*>(value)); }
    bool RemoveElement(const void* value) override { return Remove(*static_cast<const T*>(value)); }

private:
    static T* NewBuffer(int count);
    static void FreeBuffer(T* buffer, int count);
    int IndexOf(const T& value) const;
    void Grow();

    const char* mElementTypeText = TypeName<T>::ShortName;
    int mQuantity = 0;
    int mMaxQuantity = 1;
    int mGrowBy = 1;
    T* mElements;
};

template <class T>
Set<T>::Set()
    : mElements(NewBuffer(1))
{
}

template <class T>
Set<T>::~Set()
{
    FreeBuffer(mElements, mMaxQuantity);
}

template <class T>
const T& Set<T>::operator[](int index) const
{
    assert(index >= 0 && index < mQuantity && "Set: index outside the elements in use");
    return mElements[index];
}

template <class T>
bool Set<T>::Insert(const T& value)
{
    if (IndexOf(value) >= 0)
    {
        return false;
    }
    if (mQuantity == mMaxQuantity)
    {
        Grow();
    }
    int index = mQuantity;
    if constexpr (KeepsOrder)
    {
        index = 0;
        while (index < mQuantity && !(value < mElements[index]))
        {
            ++index;
        }
        for (int i = mQuantity; i > index; --i)
        {
            mElements[i] = std::move(mElements[i - 1]);
        }
    }
    mElements[index] = value;
    ++mQuantity;
    return true;
}

template <class T>
bool Set<T>::Remove(const T& value)
{
    int index = IndexOf(value);
    if (index < 0)
    {
        return false;
    }
    --mQuantity;
    if constexpr (KeepsOrder)
    {
        for (int i = index; i < mQuantity; ++i)
        {
            mElements[i] = std::move(mElements[i + 1]);
        }
    }
    else if (index != mQuantity)
    {
        mElements[index] = std::move(mElements[mQuantity]);
    }
    mElements[mQuantity] = T();
    return true;
}

template <class T>
void Set<T>::Reset(int maxQuantity)
{
    FreeBuffer(mElements, mMaxQuantity);
    mMaxQuantity = maxQuantity > 0 ? maxQuantity : 1;
    mGrowBy = 1;
    mQuantity = 0;
    mElements = NewBuffer(mMaxQuantity);
}

template <class T>
void Set<T>::SetQuantity(int quantity)
{
    if (quantity < 0)
    {
        quantity = 0;
    }
    if (quantity > mMaxQuantity)
    {
        quantity = mMaxQuantity;
    }
    for (int i = quantity; i < mQuantity; ++i)
    {
        mElements[i] = T();
    }
    mQuantity = quantity;
}

template <class T>
T* Set<T>::NewBuffer(int count)
{
    T* buffer = static_cast<T*>(Allocate(sizeof(T) * static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i)
    {
        new (buffer + i) T();
    }
    return buffer;
}

template <class T>
void Set<T>::FreeBuffer(T* buffer, int count)
{
    if constexpr (!std::is_trivially_destructible_v<T>)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            buffer[i].~T();
        }
    }
    std::free(buffer);
}

template <class T>
void Set<T>::Grow()
{
    int maxQuantity = mMaxQuantity + mGrowBy;
    if constexpr (KeepsOrder)
    {
        maxQuantity = std::max(maxQuantity, static_cast<int>(mMaxQuantity * 1.1));
    }
    T* elements = NewBuffer(maxQuantity);
    for (int i = 0; i < mQuantity; ++i)
    {
        elements[i] = std::move(mElements[i]);
    }
    FreeBuffer(mElements, mMaxQuantity);
    mElements = elements;
    mMaxQuantity = maxQuantity;
}

template <class T>
int Set<T>::IndexOf(const T& value) const
{
    for (int i = 0; i < mQuantity; ++i)
    {
        if (mElements[i] == value)
        {
            return i;
        }
    }
    return -1;
}

}
