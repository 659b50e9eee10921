#pragma once

namespace Wm3
{

// What code that does not know a hash table's key and value types (the hash-table
// attribute) may ask of any HashTable instance. Keys pass by address.
class HashTableBase
{
public:
    virtual ~HashTableBase() = default;

    virtual int GetQuantity() const = 0;
    virtual const char* GetKeyTypeName(bool attributeName) const = 0;
    virtual const char* GetValueTypeName(bool attributeName) const = 0;
    // The address of the value stored under the key at the address, or null.
    virtual void* FindValue(const void* key) = 0;
    virtual int GetKeySize() const = 0;
    virtual int GetValueSize() const = 0;
    // Iteration in bucket order; each step copies the key to key when it is not
    // null and answers the value's address, or null at the end.
    virtual void* GetFirstValue(void* key) = 0;
    virtual void* GetNextValue(void* key) = 0;
    // Inserts copies of the key and the value at the addresses; false, with nothing
    // changed, when the key is present.
    virtual bool InsertElement(const void* key, const void* value) = 0;
    virtual void RemoveAll() = 0;

protected:
    HashTableBase() = default;
};

}
