/*
 * Pins down how Array grows, clamps indices and manages element lifetimes. An array has a capacity
 * and a growth step. Append and SetAt grow a full array, while SetQuantity and SetMaxQuantity
 * resize it directly. Out-of-range indices are clamped rather than failing, and any growth that
 * would need a capacity above INT_MAX is refused with the array left unchanged. The last test
 * reaches the same arrays through the type-erased ArrayBase interface.
 */
#include "foundation/core/Array.h"
#include "foundation/core/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using Wm3::Array;
using Wm3::ArrayBase;
using Wm3::String;

namespace
{

// Appends each text in order. Passing more texts than maxQuantity would already trigger the growth
// being tested.
Array<String> MakeStrings(std::initializer_list<const char*> texts, int maxQuantity, int growBy)
{
    Array<String> array(maxQuantity, growBy);
    for (const char* text : texts)
    {
        array.Append(String(text));
    }
    return array;
}

// Collects only the live elements, those below GetQuantity; slots beyond the count are never
// included.
std::vector<std::string> Texts(const Array<String>& array)
{
    std::vector<std::string> texts;
    for (int i = 0; i < array.GetQuantity(); ++i)
    {
        texts.emplace_back(array[i].GetText());
    }
    return texts;
}

// Records the order in which elements are destroyed.
struct Tracked
{
    // Null except while a test is watching, so Tracked objects destroyed elsewhere log nothing.
    // Elements still holding the default id of -1 are skipped too.
    static std::vector<int>* sLog;
    int mId = -1;
    ~Tracked()
    {
        if (sLog && mId >= 0)
        {
            sLog->push_back(mId);
        }
    }
};
std::vector<int>* Tracked::sLog = nullptr;

}

TEST(ArrayTest, ConstructionClampsNegativeArguments)
{
    const Array<int> plain;
    EXPECT_EQ(plain.GetQuantity(), 0);
    EXPECT_EQ(plain.GetMaxQuantity(), 0);
    EXPECT_EQ(plain.GetGrowBy(), 1);
    EXPECT_EQ(plain.GetArray(), nullptr);

    // Negative arguments clamp to 0, and the step becomes 0 rather than the default of 1.
    const Array<int> negative(-3, -2);
    EXPECT_EQ(negative.GetMaxQuantity(), 0);
    EXPECT_EQ(negative.GetGrowBy(), 0);
    EXPECT_EQ(negative.GetArray(), nullptr);
}

TEST(ArrayTest, AppendToAFullArrayGrowsByTheLargerOfStepAndTenPercent)
{
    struct Case
    {
        int capacity;
        int growBy;
        int grown;
    };
    // A full array grows by the larger of the step and capacity / 10 in integer division. Capacity
    // 20 grows by 2 to 22 and capacity 100 by 10 to 110. At 9 the tenth rounds down to 0, so the
    // step of 1 gives 10, and a step of 8 beats the 1 that capacity 10 would give.
    const Case cases[] = {{0, 1, 1}, {5, 1, 6}, {9, 1, 10}, {20, 1, 22}, {100, 1, 110}, {10, 8, 18}};
    for (const Case& c : cases)
    {
        Array<int> array(c.capacity, c.growBy);
        for (int i = 0; i < c.capacity; ++i)
        {
            array.Append(i);
        }
        int* stored = array.Append(-1);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(array.GetMaxQuantity(), c.grown) << "capacity " << c.capacity << ", step " << c.growBy;
        EXPECT_EQ(array.GetQuantity(), c.capacity + 1);
        EXPECT_EQ(*stored, -1);
        for (int i = 0; i < c.capacity; ++i)
        {
            EXPECT_EQ(array[i], i);
        }
    }
}

TEST(ArrayTest, FullArrayWithoutGrowthOverwritesItsLastElement)
{
    // With step 0 a full array cannot grow, so Append replaces the last element and SetAt past the
    // end does the same.
    Array<String> array = MakeStrings({"a", "b", "c"}, 3, 0);
    String* stored = array.Append(String("d"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(array.GetMaxQuantity(), 3);

    array.SetAt(10, String("e"));
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"a", "b", "e"}));
}

TEST(ArrayTest, EmptyArrayThatCannotGrowRefusesNewElements)
{
    // With no capacity and no step, Append returns null and SetAt stores nothing.
    Array<int> array(0, 0);
    EXPECT_EQ(array.Append(7), nullptr);
    array.SetAt(3, 7);
    EXPECT_EQ(array.GetQuantity(), 0);
    EXPECT_EQ(array.GetMaxQuantity(), 0);

    Array<int> roomy(4, 0);
    // With step 0, SetAt past the capacity stores nothing in an empty array even though it has
    // room; Append still uses that room.
    roomy.SetAt(6, 7);
    EXPECT_EQ(roomy.GetQuantity(), 0);
    ASSERT_NE(roomy.Append(5), nullptr);
    EXPECT_EQ(roomy[0], 5);
}

TEST(ArrayTest, AppendingAnElementOfTheArrayItselfSurvivesGrowth)
{
    // The argument refers into the buffer that the growth replaces, yet the appended copy must
    // still hold the old value.
    Array<String> array = MakeStrings({"first", "second"}, 2, 1);
    array.Append(array[0]);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"first", "second", "first"}));
    array.SetAt(20, array[1]);
    EXPECT_STREQ(array[20].GetText(), "second");
}

TEST(ArrayTest, SetAtPastTheCapacityGrowsInWholeSteps)
{
    struct Case
    {
        int index;
        int grown;
    };
    // Capacity 10, step 4: the steps past the capacity are rounded half up, so
    // index 11 (2 / 4 + 0.5 = 1 step, plus one) reaches 18.
    for (const Case& c : {Case{10, 14}, Case{11, 18}, Case{17, 22}, Case{13, 18}, Case{14, 18}})
    {
        // Index 17 needs 8 slots past the capacity: 8 / 4 + 0.5 gives 2 steps, plus one makes 3,
        // so 10 + 3 * 4 = 22. Index 10 needs one slot: 0.75 rounds down to 0, plus one makes a
        // single step, so 14.
        Array<int> array(10, 4);
        array.SetAt(c.index, 42);
        EXPECT_EQ(array.GetMaxQuantity(), c.grown) << "index " << c.index;
        EXPECT_EQ(array.GetQuantity(), c.index + 1);
        EXPECT_EQ(array[c.index], 42);
    }

    Array<int> array(4, 1);
    // A negative index clamps to 0. SetAt raises the count to index + 1 and grows only when that
    // exceeds the capacity.
    array.SetAt(-3, 9);
    EXPECT_EQ(array.GetQuantity(), 1);
    EXPECT_EQ(array[0], 9);
    array.SetAt(2, 5);
    EXPECT_EQ(array.GetQuantity(), 3);
    EXPECT_EQ(array.GetMaxQuantity(), 4);
}

TEST(ArrayTest, GrowthPastTheLargestCountIsRefusedInsteadOfWrapping)
{
    struct Case
    {
        const char* what;
        int capacity;
        int growBy;
        int index;
    };
    // Each needs a capacity above INT_MAX: the array stays as it was.
    const Case cases[] = {
        {"an append by the largest step", 1, INT_MAX, -1},
        {"an append by a step that passes INT_MAX by one", 2, INT_MAX - 1, -1},
        {"an index past INT_MAX in whole steps", 10, 4, INT_MAX - 1},
        {"the last index with the largest step", 1, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases)
    {
        // Filling the array exactly to its capacity forces the next Append or SetAt to try
        // growing.
        Array<int> array(c.capacity, c.growBy);
        for (int i = 0; i < c.capacity; ++i)
        {
            array.Append(i);
        }
        if (c.index < 0)
        {
            EXPECT_EQ(array.Append(-1), nullptr) << c.what;
        }
        else
        {
            array.SetAt(c.index, -1);
        }
        EXPECT_EQ(array.GetQuantity(), c.capacity) << c.what;
        EXPECT_EQ(array.GetMaxQuantity(), c.capacity) << c.what;
        // The old contents must survive the refused growth.
        EXPECT_EQ(array[c.capacity - 1], c.capacity - 1) << c.what;
    }
}

TEST(ArrayTest, SetQuantityClampsGrowsExactlyAndResetsDroppedElements)
{
    Array<String> array = MakeStrings({"a", "b", "c", "d"}, 4, 1);
    // Growing through SetQuantity sets the capacity to exactly the new count instead of growing in
    // steps. The new slots hold default Strings.
    array.SetQuantity(7);
    EXPECT_EQ(array.GetMaxQuantity(), 7);
    EXPECT_EQ(array.GetQuantity(), 7);
    EXPECT_STREQ(array[3].GetText(), "d");
    EXPECT_TRUE(array[6].IsEmpty());

    array.SetQuantity(2);
    EXPECT_EQ(array.GetQuantity(), 2);
    // Shrinking reset the dropped slots, so growing back shows empty Strings instead of "c" and
    // "d".
    array.SetQuantity(4);
    EXPECT_TRUE(array[2].IsEmpty()) << "dropped elements hold the reset value";
    EXPECT_TRUE(array[3].IsEmpty());

    // A negative count clamps to 0 and the capacity stays.
    array.SetQuantity(-5);
    EXPECT_EQ(array.GetQuantity(), 0);
    EXPECT_EQ(array.GetMaxQuantity(), 7);
}

TEST(ArrayTest, SetMaxQuantityKeepsOrDropsElements)
{
    Array<String> same = MakeStrings({"a", "b"}, 4, 1);
    // An unchanged capacity keeps the elements even with false. With true, a smaller capacity
    // truncates the count. With false, a changed capacity drops every element, and 0 frees the
    // buffer.
    same.SetMaxQuantity(4, false);
    EXPECT_EQ(Texts(same), (std::vector<std::string>{"a", "b"}));

    Array<String> shrunk = MakeStrings({"a", "b", "c", "d", "e"}, 5, 1);
    shrunk.SetMaxQuantity(2, true);
    EXPECT_EQ(shrunk.GetMaxQuantity(), 2);
    EXPECT_EQ(Texts(shrunk), (std::vector<std::string>{"a", "b"}));

    Array<String> dropped = MakeStrings({"a", "b"}, 2, 1);
    dropped.SetMaxQuantity(6, false);
    EXPECT_EQ(dropped.GetQuantity(), 0);
    EXPECT_EQ(dropped.GetMaxQuantity(), 6);

    Array<String> freed = MakeStrings({"a"}, 3, 1);
    freed.SetMaxQuantity(0, true);
    EXPECT_EQ(freed.GetQuantity(), 0);
    EXPECT_EQ(freed.GetMaxQuantity(), 0);
    EXPECT_EQ(freed.GetArray(), nullptr);
}

TEST(ArrayTest, ElementAccessClampsTheIndex)
{
    Array<int> array(3, 1);
    array.Append(10);
    array.Append(20);
    // Indices clamp to the range 0 to count - 1: -1 reads slot 0, and both 2 and 99 read slot 1.
    // GetElementAddress clamps the same way and returns null for an empty array.
    EXPECT_EQ(array[-1], 10);
    EXPECT_EQ(array[2], 20);
    EXPECT_EQ(array[99], 20);

    ArrayBase& base = array;
    EXPECT_EQ(base.GetElementAddress(-4), &array[0]);
    EXPECT_EQ(base.GetElementAddress(5), &array[1]);
    Array<int> empty;
    EXPECT_EQ(static_cast<ArrayBase&>(empty).GetElementAddress(0), nullptr);
}

TEST(ArrayTest, RemoveShiftsDownAndResetsTheVacatedSlot)
{
    Array<String> array = MakeStrings({"a", "b", "c"}, 3, 1);
    // Removal shifts the later elements down and resets the slot just past the new end. Indices
    // outside the count, here -1 and 2, are ignored.
    array.RemoveAt(2);
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(array.GetArray()[2].IsEmpty());

    array.RemoveAt(-1);
    array.RemoveAt(2);
    EXPECT_EQ(array.GetQuantity(), 2);

    array.RemoveFirst();
    EXPECT_EQ(Texts(array), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(array.GetArray()[1].IsEmpty());

    // RemoveAll keeps the capacity but resets the slots, and RemoveFirst on an empty array does
    // nothing.
    array.RemoveAll();
    EXPECT_EQ(array.GetQuantity(), 0);
    EXPECT_EQ(array.GetMaxQuantity(), 3);
    EXPECT_TRUE(array.GetArray()[0].IsEmpty());
    array.RemoveFirst();
    EXPECT_EQ(array.GetQuantity(), 0);
}

TEST(ArrayTest, AssignmentCopiesCapacityGrowthStepAndTheWholeBuffer)
{
    Array<String> source = MakeStrings({"a", "b", "c"}, 5, 3);
    source.SetQuantity(1);
    // Slot 3 is written directly, past the count of 1, to show that assignment copies every slot
    // up to the capacity.
    source.GetArray()[3] = String("beyond");

    Array<String> copy = MakeStrings({"x"}, 1, 1);
    // Assignment copies the capacity, the step and all slots into a separate buffer. Assigning the
    // array to itself leaves everything in place.
    copy = source;
    EXPECT_EQ(copy.GetQuantity(), 1);
    EXPECT_EQ(copy.GetMaxQuantity(), 5);
    EXPECT_EQ(copy.GetGrowBy(), 3);
    EXPECT_STREQ(copy.GetArray()[3].GetText(), "beyond");
    EXPECT_NE(copy.GetArray(), source.GetArray());

    Array<String>& alias = copy;
    copy = alias;
    EXPECT_STREQ(copy[0].GetText(), "a");
    EXPECT_STREQ(copy.GetArray()[3].GetText(), "beyond");
}

TEST(ArrayTest, DestructionDestroysElementsFromTheLastToTheFirst)
{
    std::vector<int> log;
    Tracked::sLog = &log;
    {
        // The elements of all three slots exist with a count of 0, and the ids are set directly.
        // The log is cleared so that only the destructions at the end of the block are recorded.
        Array<Tracked> array(3, 1);
        for (int i = 0; i < 3; ++i)
        {
            array.GetArray()[i].mId = i;
        }
        log.clear();
    }
    Tracked::sLog = nullptr;
    EXPECT_EQ(log, (std::vector<int>{2, 1, 0}));
}

TEST(ArrayTest, InterfaceNamesTheElementType)
{
    Array<int> ints;
    Array<float> floats;
    Array<bool> bools;
    Array<char> chars;
    Array<String> strings;
    Array<Array<int>> nested;
    Array<unsigned char> bytes;
    Array<double> doubles;
    Array<void*> pointers;
    struct Case
    {
        ArrayBase* array;
        const char* attribute;
        const char* shortName;
        int size;
    };
    // Registered element types report "Wm3.Attribute" names, while unsigned char, double and void*
    // report "void" but still give their real sizes.
    const Case cases[] = {
        {&ints, "Wm3.AttributeInt", "Int", 4},
        {&floats, "Wm3.AttributeFloat", "Float", 4},
        {&bools, "Wm3.AttributeBool", "Bool", 1},
        {&chars, "Wm3.AttributeChar", "Char", 1},
        {&strings, "Wm3.AttributeString", "String", static_cast<int>(sizeof(String))},
        {&nested, "Wm3.AttributeArray", "Array", static_cast<int>(sizeof(Array<int>))},
        {&bytes, "void", "void", 1},
        {&doubles, "void", "void", 8},
        {&pointers, "void", "void", static_cast<int>(sizeof(void*))},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.array->GetElementTypeName(true), c.attribute);
        EXPECT_STREQ(c.array->GetElementTypeName(false), c.shortName);
        EXPECT_EQ(c.array->GetElementSize(), c.size);
    }

    int value = 12;
    // AppendElement copies the pointed-to value and returns the address of the stored element,
    // here the first slot.
    void* stored = static_cast<ArrayBase&>(ints).AppendElement(&value);
    EXPECT_EQ(stored, ints.GetData());
    EXPECT_EQ(ints[0], 12);
    static_cast<ArrayBase&>(ints).SetQuantity(3);
    EXPECT_EQ(ints.GetQuantity(), 3);
}
