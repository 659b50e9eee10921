/*
 * Checks DoubleLinkedList: appending at the tail through both the typed and the type-erased
 * interface, walking from the head, and relinking neighbours on Remove. The walk is a cursor that
 * GetFirstValue starts and GetNextValue advances, with no cursor argument. GetNextValue returns
 * null before any walk has started and after the last element. Removing the node the cursor stands
 * on ends the walk.
 */
#include "foundation/core/DoubleLinkedList.h"
#include "foundation/core/String.h"

#include <gtest/gtest.h>

using Wm3::DoubleLinkedList;
using Wm3::DoubleLinkedListBase;
using Wm3::String;

TEST(DoubleLinkedListTest, AppendsAtTheTailAndIteratesFromTheHead)
{
    DoubleLinkedList<int> list;
    DoubleLinkedListBase& base = list;
    EXPECT_EQ(base.GetNextValue(), nullptr) << "no iteration is running";
    EXPECT_EQ(base.GetFirstValue(), nullptr);

    list.Append(1);
    const int two = 2;
    // AppendElement copies the pointed-to value, while AppendDefault appends a default element and
    // returns its address for the caller to fill.
    base.AppendElement(&two);
    *static_cast<int*>(base.AppendDefault()) = 3;
    EXPECT_EQ(list.GetQuantity(), 3);
    EXPECT_EQ(list.GetHead()->mValue, 1);
    EXPECT_EQ(list.GetTail()->mValue, 3);
    EXPECT_EQ(list.GetTail()->mPrevious->mValue, 2);

    int sum = 0;
    int steps = 0;
    for (void* value = base.GetFirstValue(); value; value = base.GetNextValue())
    {
        // The digits concatenate to 123 only in head-to-tail order.
        sum = sum * 10 + *static_cast<int*>(value);
        ++steps;
    }
    EXPECT_EQ(sum, 123);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(base.GetNextValue(), nullptr);
}

TEST(DoubleLinkedListTest, NamesItsElementType)
{
    DoubleLinkedList<String> list;
    list.Append(String("x"));
    EXPECT_STREQ(list.GetElementTypeName(false), "String");
    EXPECT_STREQ(list.GetElementTypeName(true), "Wm3.AttributeString");
}

TEST(DoubleLinkedListTest, RemovingANodeRelinksItsNeighbours)
{
    struct Case
    {
        int removed;
        int left;
        int next;
    };
    // The head, a middle node and the tail of 1, 2, 3; next is 0 for none.
    const Case cases[] = {{1, 23, 2}, {2, 13, 3}, {3, 12, 0}};
    for (const Case& c : cases)
    {
        DoubleLinkedList<int> list;
        for (int value : {1, 2, 3})
        {
            list.Append(value);
        }
        auto* node = list.GetHead();
        while (node->mValue != c.removed)
        {
            node = node->mNext;
        }
        const auto* next = list.Remove(node);
        EXPECT_EQ(next ? next->mValue : 0, c.next) << c.removed;
        EXPECT_EQ(list.GetQuantity(), 2);
        int forward = 0;
        for (auto* at = list.GetHead(); at; at = at->mNext)
        {
            forward = forward * 10 + at->mValue;
        }
        int backward = 0;
        for (auto* at = list.GetTail(); at; at = at->mPrevious)
        {
            backward = backward * 10 + at->mValue;
        }
        EXPECT_EQ(forward, c.left) << c.removed;
        EXPECT_EQ(backward, (c.left % 10) * 10 + c.left / 10) << c.removed;
    }

    // The last node leaves an empty list.
    DoubleLinkedList<int> single;
    // Append returns the new node, which goes straight back to Remove.
    single.Remove(single.Append(7));
    EXPECT_EQ(single.GetQuantity(), 0);
    EXPECT_EQ(single.GetHead(), nullptr);
    EXPECT_EQ(single.GetTail(), nullptr);

    // A walk standing on the removed node ends there.
    DoubleLinkedList<int> walked;
    walked.Append(1);
    walked.Append(2);
    DoubleLinkedListBase& base = walked;
    ASSERT_NE(base.GetFirstValue(), nullptr);
    // The head is removed while the cursor stands on it.
    walked.Remove(walked.GetHead());
    EXPECT_EQ(base.GetNextValue(), nullptr);
}
