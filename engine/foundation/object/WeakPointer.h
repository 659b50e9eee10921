#pragma once

#include "foundation/object/WeakLink.h"

namespace Wm3
{

// A typed WeakLink: a pointer to an Object (or subclass) that holds no reference
// and reads null once its object is gone. Reading needs only a declaration of T;
// setting one needs T's definition (the pointer becomes an Object pointer).
template <class T>
class WeakPointer : public WeakLink
{
public:
    WeakPointer() = default;
    WeakPointer(T* object) { *this = object; }
    WeakPointer(const WeakPointer& other)
        : WeakLink()
    {
        SetFrom(other);
    }
    ~WeakPointer() = default;

    WeakPointer& operator=(T* object)
    {
        Set(object, object);
        return *this;
    }
    WeakPointer& operator=(const WeakPointer& other)
    {
        SetFrom(other);
        return *this;
    }

    T* Get() const { return static_cast<T*>(GetTarget()); }
    operator T*() const { return Get(); }
    T& operator*() const { return *Get(); }
    T* operator->() const { return Get(); }
};

}
