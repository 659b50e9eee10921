#pragma once

#include "foundation/object/Object.h"

#include <type_traits>
#include <utility>

namespace Wm3
{

// Holds one reference to an Object (or subclass), or null. Assignment takes the new
// reference before it drops the old one, so assigning a pointer that shares the only
// reference of an object never deletes it.
template <class T>
class SmartPointer
{
public:
    SmartPointer(T* object = nullptr)
        : mObject(object)
    {
        if (mObject)
        {
            mObject->AddReference();
        }
    }

    SmartPointer(const SmartPointer& other)
        : SmartPointer(other.mObject)
    {
    }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SmartPointer(const SmartPointer<U>& other)
        : SmartPointer(other.Get())
    {
    }

    SmartPointer(SmartPointer&& other) noexcept
        : mObject(std::exchange(other.mObject, nullptr))
    {
    }

    ~SmartPointer()
    {
        if (mObject)
        {
            mObject->Release();
        }
    }

    SmartPointer& operator=(T* object)
    {
        if (object != mObject)
        {
            SmartPointer held(object);
            std::swap(mObject, held.mObject);
        }
        return *this;
    }

    SmartPointer& operator=(const SmartPointer& other)
    {
        return *this = other.mObject;
    }

    SmartPointer& operator=(SmartPointer&& other) noexcept
    {
        if (this != &other)
        {
            SmartPointer held(std::move(other));
            std::swap(mObject, held.mObject);
        }
        return *this;
    }

    T* Get() const { return mObject; }
    operator T*() const { return mObject; }
    T& operator*() const { return *mObject; }
    T* operator->() const { return mObject; }

    friend bool operator==(const SmartPointer& a, const SmartPointer& b) { return a.mObject == b.mObject; }

private:
    T* mObject;
};

}
