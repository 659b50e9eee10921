#pragma once

namespace Wm3
{

// What the double-linked-list attribute may ask of any DoubleLinkedList instance.
class DoubleLinkedListBase
{
public:
    virtual ~DoubleLinkedListBase() = default;

    virtual int GetQuantity() const = 0;
    virtual const char* GetElementTypeName(bool attributeName) const = 0;
    // Iteration from the head; each step answers the value's address, or null at
    // the end. GetNextValue before any GetFirstValue answers null.
    virtual void* GetFirstValue() = 0;
    virtual void* GetNextValue() = 0;
    // Appends a copy of the value at the address; answers the new value's address.
    virtual void* AppendElement(const void* value) = 0;
    // Appends a default value; answers its address.
    virtual void* AppendDefault() = 0;
    // Deletes every node.
    virtual void RemoveAll() = 0;

protected:
    DoubleLinkedListBase() = default;
};

}
