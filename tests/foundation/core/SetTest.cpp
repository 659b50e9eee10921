/*
 * Checks Set, which keeps distinct elements in order of insertion. Insert refuses an element equal
 * to one already held and grows the capacity by the step when full. Remove fills the gap with the
 * last element, so the order is not kept. The type-erased SetBase can also reset the capacity and
 * write slots directly without changing the count.
 */
#include "foundation/core/Set.h"
#include "foundation/core/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Wm3::Set;
using Wm3::SetBase;
using Wm3::String;

namespace
{

// Copies only the elements below GetQuantity.
std::vector<std::string> Texts(const Set<String>& set)
{
    std::vector<std::string> texts;
    for (int i = 0; i < set.GetQuantity(); ++i)
    {
        texts.emplace_back(set[i].GetText());
    }
    return texts;
}

}

TEST(SetTest, InsertRefusesDuplicatesAndGrowsByTheStep)
{
    Set<String> set;
    // A default set starts with capacity 1 and grows one slot at a time: 1, then 2, then 3.
    EXPECT_EQ(set.GetMaxQuantity(), 1);
    EXPECT_TRUE(set.Insert(String("a")));
    EXPECT_TRUE(set.Insert(String("b")));
    EXPECT_EQ(set.GetMaxQuantity(), 2);
    EXPECT_TRUE(set.Insert(String("c")));
    EXPECT_EQ(set.GetMaxQuantity(), 3);
    EXPECT_FALSE(set.Insert(String("b")));
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_STREQ(set.GetElementTypeText(), "String");
}

TEST(SetTest, RemoveMovesTheLastElementIntoThePlace)
{
    Set<String> set;
    for (const char* text : {"a", "b", "c"})
    {
        set.Insert(String(text));
    }
    EXPECT_TRUE(set.Remove(String("a")));
    // Removing "a" moves "c", the last element, into slot 0.
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(set.Remove(String("a")));
    // This reads slot 2, past the count of 2, because a lookup clamped to the count would return
    // "b". The slot was reset to an empty String.
    String* vacated = static_cast<String*>(static_cast<SetBase&>(set).GetElementAddress(2));
    EXPECT_TRUE(vacated->IsEmpty());
}

TEST(SetTest, ResetStartsOverAndSetAtLeavesTheCount)
{
    Set<int> set;
    set.Insert(4);
    SetBase& base = set;
    // Reset(0) empties the set and gives it capacity 1 and step 1, not capacity 0.
    base.Reset(0);
    EXPECT_EQ(set.GetQuantity(), 0);
    EXPECT_EQ(set.GetMaxQuantity(), 1);
    EXPECT_EQ(set.GetGrowBy(), 1);

    base.Reset(3);
    const int values[] = {7, 8, 9};
    for (int i = 0; i < 3; ++i)
    {
        // SetElementAt writes slots directly and leaves the count at 0, so the values are visible
        // only through GetData.
        base.SetElementAt(i, &values[i]);
    }
    EXPECT_EQ(base.GetQuantity(), 0);
    EXPECT_EQ(static_cast<int*>(base.GetData())[2], 9);

    const int inserted = 5;
    // InsertElement copies the pointed-to value and, like Insert, refuses a duplicate.
    EXPECT_TRUE(base.InsertElement(&inserted));
    EXPECT_FALSE(base.InsertElement(&inserted));
    EXPECT_TRUE(base.RemoveElement(&inserted));
    EXPECT_STREQ(base.GetElementTypeName(true), "Wm3.AttributeInt");
    EXPECT_EQ(base.GetElementSize(), 4);
}
