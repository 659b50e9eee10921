#pragma once

#include "foundation/core/Allocate.h"
#include "foundation/core/ArrayBase.h"
#include "foundation/core/TypeName.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace Wm3
{

// The engine's growable array: a count of elements in use, a capacity and a growth
// step. Nothing reports failure: indices are clamped or ignored, negative counts,
// capacities and growth steps count as 0. The buffer always holds capacity
// constructed elements; slots past the count hold the element's reset value, T(),
// after every operation that lowers the count.
//
// Growth: an append to a full array raises the capacity to the larger of
// capacity + growth step and trunc(capacity * 1.1). A full array whose growth step is
// 0 or less never grows: an append overwrites its last element instead, and is
// refused (null) when the array holds no element at all. Capacities are computed in
// 64 bits: growth that would take the capacity past INT_MAX is refused, storing
// nothing (Append answers null), so a capacity never wraps.
template <class T>
class Array : public ArrayBase
{
public:
    Array() = default;
    Array(int maxQuantity, int growBy);
    Array(const Array& other);
    Array(Array&& other) noexcept;
    ~Array() override;

    // Copies the count, the capacity, the growth step and every element of the
    // buffer, not only those in use.
    Array& operator=(const Array& other);
    Array& operator=(Array&& other) noexcept;

    int GetQuantity() const override { return mQuantity; }
    int GetMaxQuantity() const { return mMaxQuantity; }
    int GetGrowBy() const { return mGrowBy; }
    T* GetArray() { return mElements; }
    const T* GetArray() const { return mElements; }

    // The element at the index clamped into 0 .. count - 1. The array must have a
    // buffer; callers test the count first.
    T& operator[](int index);
    const T& operator[](int index) const;

    // Answers the stored element, or null when the array is empty and cannot grow
    // or its growth would pass INT_MAX.
    T* Append(const T& element);
    // Stores at the index, raising the count when the index is at or past it;
    // stores nothing when the capacity it needs would pass INT_MAX.
    void SetAt(int index, const T& element);
    // A capacity of 0 or less frees the buffer; the current capacity changes nothing.
    // With keep, the first min(old, new) elements stay; without, the count becomes 0.
    void SetMaxQuantity(int newMaxQuantity, bool keep);
    // Raises the capacity to exactly the count when needed; elements dropped from
    // the end are reset.
    void SetQuantity(int newQuantity) override;
    // Replaces the buffer with a copy of count elements, which may lie in it: count
    // and capacity become count (0 or less frees the buffer); the growth step stays.
    void Assign(const T* elements, int count);
    void RemoveAt(int index);
    void RemoveFirst();
    void RemoveAll();

    const char* GetElementTypeName(bool attributeName) const override { return GetTypeName<T>(attributeName); }
    int GetElementSize() const override { return static_cast<int>(sizeof(T)); }
    void* GetData() override { return mElements; }
    void* GetElementAddress(int index) override;
    void* AppendElement(const void* value) override { return Append(*static_cast<const T*>(value)); }

private:
    static T* NewBuffer(int count);
    static void FreeBuffer(T* buffer, int count);
    int ClampIndex(int index) const;
    void Swap(Array& other) noexcept;

    int mQuantity = 0;
    int mMaxQuantity = 0;
    int mGrowBy = 1;
    T* mElements = nullptr;
};

template <class T>
Array<T>::Array(int maxQuantity, int growBy)
    : mGrowBy(growBy < 0 ? 0 : growBy)
{
    if (maxQuantity > 0)
    {
        mMaxQuantity = maxQuantity;
        mElements = NewBuffer(maxQuantity);
    }
}

template <class T>
Array<T>::Array(const Array& other)
    : ArrayBase()
{
    *this = other;
}

template <class T>
Array<T>::Array(Array&& other) noexcept
    : ArrayBase()
{
    Swap(other);
}

template <class T>
Array<T>::~Array()
{
    FreeBuffer(mElements, mMaxQuantity);
}

template <class T>
Array<T>& Array<T>::operator=(const Array& other)
{
    if (this == &other)
    {
        return *this;
    }
    T* elements = other.mMaxQuantity > 0 ? NewBuffer(other.mMaxQuantity) : nullptr;
    for (int i = 0; i < other.mMaxQuantity; ++i)
    {
        elements[i] = other.mElements[i];
    }
    FreeBuffer(mElements, mMaxQuantity);
    mQuantity = other.mQuantity;
    mMaxQuantity = other.mMaxQuantity;
    mGrowBy = other.mGrowBy;
    mElements = elements;
    return *this;
}

template <class T>
Array<T>& Array<T>::operator=(Array&& other) noexcept
{
    if (this != &other)
    {
        Array empty;
        Swap(empty);
        Swap(other);
    }
    return *this;
}

template <class T>
T& Array<T>::operator[](int index)
{
    assert(mElements && "Array: element access without a buffer");
    return mElements[ClampIndex(index)];
}

template <class T>
const T& Array<T>::operator[](int index) const
{
    assert(mElements && "Array: element access without a buffer");
    return mElements[ClampIndex(index)];
}

template <class T>
T* Array<T>::Append(const T& element)
{
    if (mQuantity < mMaxQuantity)
    {
        mElements[mQuantity] = element;
        return &mElements[mQuantity++];
    }
    if (mGrowBy <= 0)
    {
        if (mQuantity == 0)
        {
            return nullptr;
        }
        mElements[mQuantity - 1] = element;
        return &mElements[mQuantity - 1];
    }
    const auto byFactor = static_cast<std::int64_t>(mMaxQuantity * 1.1);
    const std::int64_t byStep = std::int64_t{mMaxQuantity} + mGrowBy;
    const std::int64_t grown = byStep > byFactor ? byStep : byFactor;
    if (grown > INT_MAX)
    {
        return nullptr;
    }
    // The element may live in the buffer that growing frees.
    T copy(element);
    SetMaxQuantity(static_cast<int>(grown), true);
    mElements[mQuantity] = std::move(copy);
    return &mElements[mQuantity++];
}

template <class T>
void Array<T>::SetAt(int index, const T& element)
{
    if (index < 0)
    {
        index = 0;
    }
    if (index < mQuantity)
    {
        mElements[index] = element;
        return;
    }
    if (index >= mMaxQuantity)
    {
        if (mGrowBy <= 0)
        {
            if (mQuantity == 0)
            {
                return;
            }
            mElements[mQuantity - 1] = element;
            return;
        }
        const double steps = static_cast<double>(std::int64_t{index} - mMaxQuantity + 1) / mGrowBy + 0.5;
        const std::int64_t grown = mMaxQuantity + std::int64_t{mGrowBy} * (static_cast<std::int64_t>(steps) + 1);
        if (grown > INT_MAX)
        {
            return;
        }
        T copy(element);
        SetMaxQuantity(static_cast<int>(grown), true);
        mElements[index] = std::move(copy);
    }
    else
    {
        mElements[index] = element;
    }
    mQuantity = index + 1;
}

template <class T>
void Array<T>::SetMaxQuantity(int newMaxQuantity, bool keep)
{
    if (newMaxQuantity <= 0)
    {
        FreeBuffer(mElements, mMaxQuantity);
        mElements = nullptr;
        mQuantity = 0;
        mMaxQuantity = 0;
        return;
    }
    if (newMaxQuantity == mMaxQuantity)
    {
        return;
    }
    T* elements = NewBuffer(newMaxQuantity);
    if (keep)
    {
        int kept = mMaxQuantity < newMaxQuantity ? mMaxQuantity : newMaxQuantity;
        for (int i = 0; i < kept; ++i)
        {
            elements[i] = std::move(mElements[i]);
        }
        if (mQuantity > newMaxQuantity)
        {
            mQuantity = newMaxQuantity;
        }
    }
    else
    {
        mQuantity = 0;
    }
    FreeBuffer(mElements, mMaxQuantity);
    mElements = elements;
    mMaxQuantity = newMaxQuantity;
}

template <class T>
void Array<T>::SetQuantity(int newQuantity)
{
    if (newQuantity < 0)
    {
        newQuantity = 0;
    }
    if (newQuantity > mMaxQuantity)
    {
        SetMaxQuantity(newQuantity, true);
    }
    for (int i = newQuantity; i < mQuantity; ++i)
    {
        mElements[i] = T();
    }
    mQuantity = newQuantity;
}

template <class T>
void Array<T>::Assign(const T* elements, int count)
{
    if (count < 0)
    {
        count = 0;
    }
    T* buffer = count > 0 ? NewBuffer(count) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        buffer[i] = elements[i];
    }
    FreeBuffer(mElements, mMaxQuantity);
    mElements = buffer;
    mQuantity = count;
    mMaxQuantity = count;
}

template <class T>
void Array<T>::RemoveAt(int index)
{
    if (index < 0 || index >= mQuantity)
    {
        return;
    }
    for (int i = index + 1; i < mQuantity; ++i)
    {
        mElements[i - 1] = std::move(mElements[i]);
    }
    mElements[--mQuantity] = T();
}

template <class T>
void Array<T>::RemoveFirst()
{
    RemoveAt(0);
}

template <class T>
void Array<T>::RemoveAll()
{
    for (int i = 0; i < mQuantity; ++i)
    {
        mElements[i] = T();
    }
    mQuantity = 0;
}

template <class T>
void* Array<T>::GetElementAddress(int index)
{
    return mElements ? GetReflectedAddress(mElements[ClampIndex(index)]) : nullptr;
}

template <class T>
T* Array<T>::NewBuffer(int count)
{
    T* buffer = static_cast<T*>(Allocate(sizeof(T) * static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i)
    {
        new (buffer + i) T();
    }
    return buffer;
}

template <class T>
void Array<T>::FreeBuffer(T* buffer, int count)
{
    if (!buffer)
    {
        return;
    }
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
int Array<T>::ClampIndex(int index) const
{
    if (index >= mQuantity)
    {
        index = mQuantity - 1;
    }
    return index < 0 ? 0 : index;
}

template <class T>
void Array<T>::Swap(Array& other) noexcept
{
    std::swap(mQuantity, other.mQuantity);
    std::swap(mMaxQuantity, other.mMaxQuantity);
    std::swap(mGrowBy, other.mGrowBy);
    std::swap(mElements, other.mElements);
}

}
