#pragma once

namespace Wm3
{

// What code that does not know an array's element type (the collection attributes,
// the object streams) may ask of any Array instance.
class ArrayBase
{
public:
    virtual ~ArrayBase() = default;

    virtual int GetQuantity() const = 0;
    // The attribute class name when attributeName is set, else the short name.
    virtual const char* GetElementTypeName(bool attributeName) const = 0;
    virtual int GetElementSize() const = 0;
    virtual void* GetData() = 0;
    // The address of the element at the index clamped into the elements in use;
    // null for an array without a buffer.
    virtual void* GetElementAddress(int index) = 0;
    // Appends a copy of the element at the address; answers the stored element's
    // address, or null when the array cannot take it.
    virtual void* AppendElement(const void* value) = 0;
    virtual void SetQuantity(int quantity) = 0;

protected:
    ArrayBase() = default;
    ArrayBase(const ArrayBase&) = default;
    ArrayBase& operator=(const ArrayBase&) = default;
};

}
