#pragma once

#include "foundation/core/HashChains.h"
#include "foundation/core/HashKey.h"

#include <cstdint>
#include <type_traits>

namespace Wm3
{

// A chained hash set of numbers, addresses or Strings with a bucket count fixed at
// construction. New keys go to the head of their chain; iteration runs bucket by
// bucket along each chain. Without a user hash function a key's bucket is the
// golden-ratio bucket of its value (of String::ComputeHash for Strings); a user
// hash function's value is taken as the bucket itself, reduced modulo the bucket
// count so that any value is a valid bucket.
template <class T>
class HashSet
{
public:
    using UserHashFunction = std::uint32_t (*)(const T* key);

    explicit HashSet(int tableSize)
        : mChains(tableSize)
    {
    }

    void SetUserHashFunction(UserHashFunction function) { mUserHash = function; }

    int GetQuantity() const { return mChains.GetQuantity(); }
    int GetTableSize() const { return mChains.GetTableSize(); }

    // Does nothing when the key is present.
    void Insert(const T& key);
    bool Exists(const T& key) const { return mChains.Find(HashFunction(key), key) != nullptr; }
    bool Remove(const T& key) { return mChains.Remove(HashFunction(key), key); }
    void RemoveAll() { mChains.RemoveAll(); }

    // Iteration; answers the key's address, or null at the end.
    T* GetFirst();
    T* GetNext();

    int HashFunction(const T& key) const;

private:
    struct Node
    {
        T mKey;
        Node* mNext;
    };

    UserHashFunction mUserHash = nullptr;
    HashChains<Node> mChains;
};

template <class T>
void HashSet<T>::Insert(const T& key)
{
    int bucket = HashFunction(key);
    if (!mChains.Find(bucket, key))
    {
        mChains.Link(bucket, new Node{key, nullptr});
    }
}

template <class T>
T* HashSet<T>::GetFirst()
{
    Node* node = mChains.GetFirst();
    return node ? &node->mKey : nullptr;
}

template <class T>
T* HashSet<T>::GetNext()
{
    Node* node = mChains.GetNext();
    return node ? &node->mKey : nullptr;
}

template <class T>
int HashSet<T>::HashFunction(const T& key) const
{
    if (mUserHash)
    {
        return static_cast<int>(mUserHash(&key) % static_cast<std::uint32_t>(GetTableSize()));
    }
    if constexpr (std::is_same_v<T, String>)
    {
        return GoldenRatioBucket(key.ComputeHash(), GetTableSize());
    }
    else
    {
        return GoldenRatioBucket(HashKeyWord(key), GetTableSize());
    }
}

}
