#pragma once

#include "foundation/HashKey.h"
#include "foundation/HashTableBase.h"
#include "foundation/TypeName.h"

#include <cstdint>

namespace Wm3
{

// A chained hash map with a bucket count fixed at construction; it never rehashes.
// New entries go to the head of their bucket's chain, and iteration runs bucket by
// bucket from 0 along each chain, so the most recent entry of a bucket comes first.
// A key's bucket is the golden-ratio bucket of its HashKeyWord, or of the user hash
// function's value when one is installed; a String key therefore spreads by length
// only unless a user hash is installed. Values are stored by copy.
template <class K, class V>
class HashTable : public HashTableBase
{
public:
    using UserHashFunction = std::uint32_t (*)(const K* key);

    explicit HashTable(int tableSize);
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable() override;

    void SetUserHashFunction(UserHashFunction function) { mUserHash = function; }

    int GetQuantity() const override { return mQuantity; }
    int GetTableSize() const { return mTableSize; }

    // False, with nothing changed, when the key is present.
    bool Insert(const K& key, const V& value);
    V* Find(const K& key) const;
    // Unlinks and frees the key's entry; false when the key is absent.
    bool Remove(const K& key);
    void RemoveAll() override;

    // Iteration; inserting or removing during an iteration is not supported.
    V* GetFirst(K* key = nullptr);
    V* GetNext(K* key = nullptr);

    int HashFunction(const K& key) const;

    const char* GetKeyTypeName(bool attributeName) const override { return GetTypeName<K>(attributeName); }
    const char* GetValueTypeName(bool attributeName) const override { return GetTypeName<V>(attributeName); }
    void* FindValue(const void* key) override { return Find(*static_cast<const K*>(key)); }
    int GetKeySize() const override { return static_cast<int>(sizeof(K)); }
    int GetValueSize() const override { return static_cast<int>(sizeof(V)); }
    void* GetFirstValue(void* key) override { return GetFirst(static_cast<K*>(key)); }
    void* GetNextValue(void* key) override { return GetNext(static_cast<K*>(key)); }
    bool InsertElement(const void* key, const void* value) override
    {
        return Insert(*static_cast<const K*>(key), *static_cast<const V*>(value));
    }

private:
    struct Node
    {
        K mKey;
        V mValue;
        Node* mNext;
    };

    V* Visit(Node* node, K* key);

    UserHashFunction mUserHash = nullptr;
    int mTableSize;
    int mQuantity = 0;
    Node** mBuckets;
    int mIterationBucket = 0;
    Node* mIterationNode = nullptr;
};

template <class K, class V>
HashTable<K, V>::HashTable(int tableSize)
    : mTableSize(tableSize > 0 ? tableSize : 1),
      mBuckets(new Node*[static_cast<std::size_t>(mTableSize)]())
{
}

template <class K, class V>
HashTable<K, V>::~HashTable()
{
    RemoveAll();
    delete[] mBuckets;
}

template <class K, class V>
bool HashTable<K, V>::Insert(const K& key, const V& value)
{
    int bucket = HashFunction(key);
    for (Node* node = mBuckets[bucket]; node; node = node->mNext)
    {
        if (node->mKey == key)
        {
            return false;
        }
    }
    mBuckets[bucket] = new Node{key, value, mBuckets[bucket]};
    ++mQuantity;
    return true;
}

template <class K, class V>
V* HashTable<K, V>::Find(const K& key) const
{
    for (Node* node = mBuckets[HashFunction(key)]; node; node = node->mNext)
    {
        if (node->mKey == key)
        {
            return &node->mValue;
        }
    }
    return nullptr;
}

template <class K, class V>
bool HashTable<K, V>::Remove(const K& key)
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

template <class K, class V>
void HashTable<K, V>::RemoveAll()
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

template <class K, class V>
V* HashTable<K, V>::GetFirst(K* key)
{
    if (mQuantity <= 0)
    {
        return nullptr;
    }
    for (mIterationBucket = 0; mIterationBucket < mTableSize; ++mIterationBucket)
    {
        if (mBuckets[mIterationBucket])
        {
            return Visit(mBuckets[mIterationBucket], key);
        }
    }
    mIterationNode = nullptr;
    return nullptr;
}

template <class K, class V>
V* HashTable<K, V>::GetNext(K* key)
{
    if (mQuantity <= 0 || !mIterationNode)
    {
        return nullptr;
    }
    if (mIterationNode->mNext)
    {
        return Visit(mIterationNode->mNext, key);
    }
    while (++mIterationBucket < mTableSize)
    {
        if (mBuckets[mIterationBucket])
        {
            return Visit(mBuckets[mIterationBucket], key);
        }
    }
    mIterationNode = nullptr;
    return nullptr;
}

template <class K, class V>
int HashTable<K, V>::HashFunction(const K& key) const
{
    std::uint32_t word = mUserHash ? mUserHash(&key) : HashKeyWord(key);
    return GoldenRatioBucket(word, mTableSize);
}

template <class K, class V>
V* HashTable<K, V>::Visit(Node* node, K* key)
{
    mIterationNode = node;
    if (key)
    {
        *key = node->mKey;
    }
    return &node->mValue;
}

}
