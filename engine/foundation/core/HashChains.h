#pragma once

#include <cstddef>

namespace Wm3
{

// The buckets of a chained hash container, whose Node has a key mKey and a link
// mNext. The bucket count is fixed at construction; a node goes to the head of
// its bucket's chain; the cursor runs bucket by bucket from 0 along each chain.
// The container computes the buckets; the chains own and free the nodes.
template <class Node>
class HashChains
{
public:
    explicit HashChains(int tableSize);
    HashChains(const HashChains&) = delete;
    HashChains& operator=(const HashChains&) = delete;
    ~HashChains();

    int GetQuantity() const { return mQuantity; }
    int GetTableSize() const { return mTableSize; }

    template <class K>
    Node* Find(int bucket, const K& key) const;
    // Puts the new node at the head of the bucket's chain and takes it over.
    void Link(int bucket, Node* node);
    // Unlinks and frees the key's node; false when the key is absent.
    template <class K>
    bool Remove(int bucket, const K& key);
    void RemoveAll();

    // The cursor; null at the end.
    Node* GetFirst();
    Node* GetNext();

private:
    Node* StartAtBucket(int bucket);

    int mTableSize;
    int mQuantity = 0;
    Node** mBuckets;
    int mIterationBucket = 0;
    Node* mIterationNode = nullptr;
};

template <class Node>
HashChains<Node>::HashChains(int tableSize)
    : mTableSize(tableSize > 0 ? tableSize : 1),
      mBuckets(new Node*[static_cast<std::size_t>(mTableSize)]())
{
}

template <class Node>
HashChains<Node>::~HashChains()
{
    RemoveAll();
    delete[] mBuckets;
}

template <class Node>
template <class K>
Node* HashChains<Node>::Find(int bucket, const K& key) const
{
    for (Node* node = mBuckets[bucket]; node; node = node->mNext)
    {
        if (node->mKey == key)
        {
            return node;
        }
    }
    return nullptr;
}

template <class Node>
void HashChains<Node>::Link(int bucket, Node* node)
{
    node->mNext = mBuckets[bucket];
    mBuckets[bucket] = node;
    ++mQuantity;
}

template <class Node>
template <class K>
bool HashChains<Node>::Remove(int bucket, const K& key)
{
    for (Node** link = &mBuckets[bucket]; *link; link = &(*link)->mNext)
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

template <class Node>
void HashChains<Node>::RemoveAll()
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

template <class Node>
Node* HashChains<Node>::GetFirst()
{
    if (mQuantity <= 0)
    {
        return nullptr;
    }
    return StartAtBucket(0);
}

template <class Node>
Node* HashChains<Node>::GetNext()
{
    if (mQuantity <= 0 || !mIterationNode)
    {
        return nullptr;
    }
    if (mIterationNode->mNext)
    {
        mIterationNode = mIterationNode->mNext;
        return mIterationNode;
    }
    return StartAtBucket(mIterationBucket + 1);
}

template <class Node>
Node* HashChains<Node>::StartAtBucket(int bucket)
{
    for (mIterationBucket = bucket; mIterationBucket < mTableSize; ++mIterationBucket)
    {
        if (mBuckets[mIterationBucket])
        {
            mIterationNode = mBuckets[mIterationBucket];
            return mIterationNode;
        }
    }
    mIterationNode = nullptr;
    return nullptr;
}

}
