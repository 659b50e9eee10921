#pragma once

namespace Wm3
{

// What the set attribute may ask of any Set instance; values pass by address.
class SetBase
{
public:
    virtual ~SetBase() = default;

    virtual int GetQuantity() const = 0;
    // Frees the elements and starts over empty with the given capacity (at least 1)
    // and growth step 1.
    virtual void Reset(int maxQuantity) = 0;
    virtual int GetElementSize() const = 0;
    virtual void* GetData() = 0;
    virtual const char* GetElementTypeName(bool attributeName) const = 0;
    // Buffer slots by index, without a check against the count; callers pass
    // indices below the capacity. SetAt leaves the count alone.
    virtual void* GetElementAddress(int index) = 0;
    virtual void SetElementAt(int index, const void* value) = 0;
    // Takes the first quantity buffer slots as the elements (after Reset and
    // filling them in place); the quantity is clamped into the capacity, and slots
    // given up are reset.
    virtual void SetQuantity(int quantity) = 0;
    virtual bool InsertElement(const void* value) = 0;
    virtual bool RemoveElement(const void* value) = 0;

protected:
    SetBase() = default;
};

}
