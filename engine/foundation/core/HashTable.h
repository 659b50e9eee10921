#pragma once

#include "foundation/core/BuildFlavour.h"
#include "foundation/core/HashChains.h"
#include "foundation/core/HashKey.h"
#include "foundation/core/HashTableBase.h"
#include "foundation/core/TypeName.h"

#include <cstdint>

namespace Wm3
{

// A chained hash map with a bucket count fixed at construction; it never rehashes.
// New entries go to the head of their bucket's chain, and iteration runs bucket by
// bucket from 0 along each chain, so the most recent entry of a bucket comes first.
// A key's bucket is the golden-ratio bucket of its HashKeyWord, or of the user hash
// function's value when one is installed; a String key therefore spreads by length
// only unless a user hash is installed. In the updater's build a user hash
// function's value is the bucket itself, reduced modulo the bucket count, as in
// HashSet. Values are stored by copy.
template <class K, class V>
class HashTable : public HashTableBase
{
public:
    using UserHashFunction = std::uint32_t (*)(const K* key);

    explicit HashTable(int tableSize)
        : mChains(tableSize)
    {
    }

    void SetUserHashFunction(UserHashFunction function) { mUserHash = function; }

    int GetQuantity() const override { return mChains.GetQuantity(); }
    int GetTableSize() const { return mChains.GetTableSize(); }

    // False, with nothing changed, when the key is present.
    bool Insert(const K& key, const V& value);
    V* Find(const K& key) const;
    // Unlinks and frees the key's entry; false when the key is absent.
    bool Remove(const K& key) { return mChains.Remove(HashFunction(key), key); }
    void RemoveAll() override { mChains.RemoveAll(); }

    // Iteration; inserting or removing during an iteration is not supported.
    V* GetFirst(K* key = nullptr) { return Visit(mChains.GetFirst(), key); }
    V* GetNext(K* key = nullptr) { return Visit(mChains.GetNext(), key); }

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

    // The node's value, with its key copied out when asked; null for no node.
    static V* Visit(Node* node, K* key);

    UserHashFunction mUserHash = nullptr;
    HashChains<Node> mChains;
};

template <class K, class V>
bool HashTable<K, V>::Insert(const K& key, const V& value)
{
    int bucket = HashFunction(key);
    if (mChains.Find(bucket, key))
    {
        return false;
    }
    mChains.Link(bucket, new Node{key, value, nullptr});
    return true;
}

template <class K, class V>
V* HashTable<K, V>::Find(const K& key) const
{
    Node* node = mChains.Find(HashFunction(key), key);
    return node ? &node->mValue : nullptr;
}

template <class K, class V>
int HashTable<K, V>::HashFunction(const K& key) const
{
    if constexpr (UpdaterBuild)
    {
        if (mUserHash)
        {
            return static_cast<int>(mUserHash(&key) % static_cast<std::uint32_t>(GetTableSize()));
        }
    }
    std::uint32_t word = mUserHash ? mUserHash(&key) : HashKeyWord(key);
    return GoldenRatioBucket(word, GetTableSize());
}

template <class K, class V>
V* HashTable<K, V>::Visit(Node* node, K* key)
{
    if (!node)
    {
        return nullptr;
    }
    if (key)
    {
        *key = node->mKey;
    }
    return &node->mValue;
}

}
