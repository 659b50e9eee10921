#pragma once

#include "foundation/HashKey.h"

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

    explicit HashSet(int tableSize);
    HashSet(const HashSet&) = delete;
    HashSet& operator=(const HashSet&) = delete;
    ~HashSet();

    void SetUserHashFunction(UserHashFunction function) { mUserHash = function; }

    int GetQuantity() const { return mQuantity; }
    int GetTableSize() const { return mTableSize; }

    // Does nothing when the key is present.
    void Insert(const T& key);
    bool Exists(const T& key) const;
    bool Remove(const T& key);
    void RemoveAll();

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
    int mTableSize;
    int mQuantity = 0;
    Node** mBuckets;
    int mIterationBucket = 0;
    Node* mIterationNode = nullptr;
};

template <class T>
HashSet<T>::HashSet(int tableSize)
    : mTableSize(tableSize > 0 ? tableSize : 1),
      mBuckets(new Node*[static_cast<std::size_t>(mTableSize)]())
{
}

template <class T>
HashSet<T>::~HashSet()
{
    RemoveAll();
    delete[] mBuckets;
}

template <class T>
void HashSet<T>::Insert(const T& key)
{
    int bucket = HashFunction(key);
    for (Node* node = mBuckets[bucket]; node; node = node->mNext)
    {
        if (node->mKey == key)
        {
            return;
        }
    }
    mBuckets[bucket] = new Node{key, mBuckets[bucket]};
    ++mQuantity;
}

template <class T>
bool HashSet<T>::Exists(const T& key) const
{
    for (Node* node = mBuckets[HashFunction(key)]; node; node = node->mNext)
    {
        if (node->mKey == key)
        {
            return true;
        }
    }
    return false;
}

template <class T>
bool HashSet<T>::Remove(const T& key)
{
    for (Node** link = &mBuckets[HashFunction(key)]; *link; link = &(*link)->mNext)
    {
        Node* node = *link;
        if (node->mKey == key)
        {
            if (mIterationNode == node)
            {
                mIterationNode = nullptr;
            }
            *link = node->mNext;
            delete node;
            --mQuantity;
            return true;
        }
    }
    return false;
}

template <class T>
void HashSet<T>::RemoveAll()
{
    for (int bucket = 0; bucket < mTableSize && mQuantity > 0; ++bucket)
    {
        while (mBuckets[bucket] && mQuantity > 0)
        {
            Node* node = mBuckets[bucket];
            mBuckets[bucket] = node->mNext;
            delete node;
            --mQuantity;
        }
        mBuckets[bucket] = nullptr;
    }
    mIterationNode = nullptr;
}

template <class T>
T* HashSet<T>::GetFirst()
{
    if (mQuantity <= 0)
    {
        return nullptr;
    }
    for (mIterationBucket = 0; mIterationBucket < mTableSize; ++mIterationBucket)
    {
        if (mBuckets[mIterationBucket])
        {
            mIterationNode = mBuckets[mIterationBucket];
            return &mIterationNode->mKey;
        }
    }
    mIterationNode = nullptr;
    return nullptr;
}

template <class T>
T* HashSet<T>::GetNext()
{
    if (mQuantity <= 0 || !mIterationNode)
    {
        return nullptr;
    }
    if (mIterationNode->mNext)
    {
        mIterationNode = mIterationNode->mNext;
        return &mIterationNode->mKey;
    }
    while (++mIterationBucket < mTableSize)
    {
        if (mBuckets[mIterationBucket])
        {
            mIterationNode = mBuckets[mIterationBucket];
            return &mIterationNode->mKey;
        }
    }
    mIterationNode = nullptr;
    return nullptr;
}

template <class T>
int HashSet<T>::HashFunction(const T& key) const
{
    if (mUserHash)
    {
        return static_cast<int>(mUserHash(&key) % static_cast<std::uint32_t>(mTableSize));
    }
    if constexpr (std::is_same_v<T, String>)
    {
        return GoldenRatioBucket(key.ComputeHash(), mTableSize);
    }
    else
    {
        return GoldenRatioBucket(HashKeyWord(key), mTableSize);
    }
}

}
