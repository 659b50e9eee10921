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
