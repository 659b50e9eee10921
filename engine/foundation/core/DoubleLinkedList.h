/*
 * Keeps values in heap nodes linked both ways between a head and a tail, with a node count, and
 * serves the reflection base's walk through one cursor node. GetFirstValue sets the cursor to the
 * head and each GetNextValue advances it. Remove and RemoveAll clear the cursor when its node
 * goes, so a later GetNextValue answers null instead of touching freed memory. The destructor
 * frees every node through RemoveAll.
 */
#pragma once

#include "foundation/core/DoubleLinkedListBase.h"
#include "foundation/core/TypeName.h"

namespace Wm3
{

// A doubly linked list that appends at its tail and iterates from its head.
template <class T>
class DoubleLinkedList : public DoubleLinkedListBase
{
public:
    struct Node
    {
        T mValue;
        Node* mNext;
        Node* mPrevious;
    };

    DoubleLinkedList() = default;
    // Copying is refused since each list deletes the nodes it links.
    DoubleLinkedList(const DoubleLinkedList&) = delete;
    DoubleLinkedList& operator=(const DoubleLinkedList&) = delete;
    ~DoubleLinkedList() override;

    int GetQuantity() const override { return mQuantity; }
    Node* GetHead() const { return mHead; }
    Node* GetTail() const { return mTail; }

    // The new node holds a copy of the value and becomes the tail.
    Node* Append(const T& value);
    // Deletes one of this list's nodes; answers the node that followed it. A
    // reflection walk standing on the node ends.
    Node* Remove(Node* node);

    const char* GetElementTypeName(bool attributeName) const override { return GetTypeName<T>(attributeName); }
    void* GetFirstValue() override;
    void* GetNextValue() override;
    void* AppendElement(const void* value) override { return &Append(*static_cast<const T*>(value))->mValue; }
    void* AppendDefault() override { return GetReflectedAddress(Append(T())->mValue); }
    void RemoveAll() override;

private:
    Node* mHead = nullptr;
    Node* mTail = nullptr;
    Node* mIterationNode = nullptr;
    int mQuantity = 0;
};

template <class T>
DoubleLinkedList<T>::~DoubleLinkedList()
{
    RemoveAll();
}

template <class T>
void DoubleLinkedList<T>::RemoveAll()
{
    while (mHead)
    {
        Node* next = mHead->mNext;
        delete mHead;
        mHead = next;
    }
    mTail = nullptr;
    mIterationNode = nullptr;
    mQuantity = 0;
}

template <class T>
typename DoubleLinkedList<T>::Node* DoubleLinkedList<T>::Append(const T& value)
{
    // The new node's previous link is the old tail, which is null for an empty list; in that case
    // the node also becomes the head.
    Node* node = new Node{value, nullptr, mTail};
    if (mTail)
    {
        mTail->mNext = node;
    }
    else
    {
        mHead = node;
    }
    mTail = node;
    ++mQuantity;
    return node;
}

template <class T>
typename DoubleLinkedList<T>::Node* DoubleLinkedList<T>::Remove(Node* node)
{
    // The next link is read before the node is freed. Removing B from A, B, C relinks A to C and C
    // back to A, and removing the only node nulls both head and tail.
    Node* next = node->mNext;
    (node->mPrevious ? node->mPrevious->mNext : mHead) = next;
    (next ? next->mPrevious : mTail) = node->mPrevious;
    if (mIterationNode == node)
    {
        mIterationNode = nullptr;
    }
    delete node;
    --mQuantity;
    return next;
}

template <class T>
void* DoubleLinkedList<T>::GetFirstValue()
{
    mIterationNode = mHead;
    return mIterationNode ? GetReflectedAddress(mIterationNode->mValue) : nullptr;
}

template <class T>
void* DoubleLinkedList<T>::GetNextValue()
{
    if (!mIterationNode)
    {
        return nullptr;
    }
    mIterationNode = mIterationNode->mNext;
    return mIterationNode ? GetReflectedAddress(mIterationNode->mValue) : nullptr;
}

}
