// The rules in which the updater's build of the foundation differs from the
// engine's.
#include "foundation/core/HashTable.h"
#include "foundation/core/Set.h"
#include "foundation/core/String.h"
#include "foundation/object/Object.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/logging/LogTarget.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Wm3::Set;
using Wm3::String;

namespace
{

// Lists the elements in index order, which is the order the set keeps.
std::vector<std::string> Texts(const Set<String>& set)
{
    std::vector<std::string> texts;
    for (int i = 0; i < set.GetQuantity(); ++i)
    {
        texts.emplace_back(set[i].GetText());
    }
    return texts;
}

// A user hash for int keys: 0 gives 5 and 1 gives 1005.
std::uint32_t HashTo(const int* key)
{
    return static_cast<std::uint32_t>(*key) * 1000u + 5u;
}

}

TEST(UpdaterBuildRulesTest, SetsOfStringsKeepAscendingOrder)
{
    Set<String> set;
    for (const char* text : {"b", "a", "c", "a", "B", "ab"})
    {
        set.Insert(String(text));
    }
    // The duplicate a is not added, and bytes compare unsigned, so uppercase B comes first.
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"B", "a", "ab", "b", "c"}));

    EXPECT_TRUE(set.Remove(String("a")));
    // Remove reports whether the element was there.
    EXPECT_FALSE(set.Remove(String("a")));
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"B", "ab", "b", "c"}));
}

TEST(UpdaterBuildRulesTest, SortedSetsGrowByTheLargerOfStepAndTenPercent)
{
    Set<String> set;
    std::vector<int> capacities;
    for (int i = 0; i < 40; ++i)
    {
        set.Insert(String(std::to_string(1000 + i).c_str()));
        // Records each capacity only when it changes.
        if (capacities.empty() || capacities.back() != set.GetMaxQuantity())
        {
            capacities.push_back(set.GetMaxQuantity());
        }
    }
    // Up to 20 the step of 1 is the larger; from there ten percent.
    std::vector<int> expected;
    for (int capacity = 1; capacity <= 20; ++capacity)
    {
        expected.push_back(capacity);
    }
    // Ten percent rounds down: 22 grows by 2 to 24, and 30 grows by 3 to 33.
    expected.insert(expected.end(), {22, 24, 26, 28, 30, 33, 36, 39, 42});
    EXPECT_EQ(capacities, expected);

    // Other element types keep the engine's unordered rule.
    Set<int> numbers;
    for (int value : {3, 1, 2})
    {
        numbers.Insert(value);
    }
    // Insertion order is kept, and removing 3 moves the last element into its slot, so 2 comes
    // first.
    EXPECT_EQ(numbers[0], 3);
    numbers.Remove(3);
    EXPECT_EQ(numbers[0], 2);
}

TEST(UpdaterBuildRulesTest, UserHashValueIsTheBucket)
{
    Wm3::HashTable<int, int> table(128);
    table.SetUserHashFunction(HashTo);
    EXPECT_EQ(table.HashFunction(0), 5);
    // The user hash is reduced modulo the 128 buckets: 1005 lands in bucket 109.
    EXPECT_EQ(table.HashFunction(1), 1005 % 128);
    ASSERT_TRUE(table.Insert(1, 10));
    EXPECT_EQ(*table.Find(1), 10);
}

TEST(UpdaterBuildRulesTest, ADestroyedChannelStartsANewChannelList)
{
    TestSupport::LogCapture capture;
    // The default channel exists before passing is made and outlives it.
    Wm3::LogChannel& survivor = Wm3::LogChannel::GetDefault();
    {
        Wm3::LogChannel passing("passing", 2);
    }
    Wm3::LogChannel after("after", 2);
    // Destroying passing started a new list, so the next channel gets index 0 again.
    EXPECT_EQ(after.GetIndex(), 0);

    // A channel the new list does not reach still lets go of deleted targets.
    Wm3::LogInfo("before");
    EXPECT_EQ(survivor.GetTarget(), capture.GetTarget());
    // DeleteAll also clears the default channel's target, so dropped reaches no capture.
    Wm3::LogTarget::DeleteAll();
    EXPECT_EQ(survivor.GetTarget(), nullptr);
    Wm3::LogInfo("dropped");
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"|before"});
}

TEST(UpdaterBuildRulesTest, LoadingAnObjectAttributeReleasesTheHeldObject)
{
    // A held object goes when the load starts, whatever the load then reads: here
    // a stream without data, whose read fails.
    TestSupport::LogCapture capture;
    Wm3::SmartPointer<Wm3::AttributeObject> attribute = new Wm3::AttributeObject;
    Wm3::SmartPointer<Wm3::Object> held = new Wm3::AttributeObject;
    attribute->Set(held);
    // held is counted by its own pointer and by the attribute.
    EXPECT_EQ(held->GetReferences(), 2);
    Wm3::Stream stream;
    Wm3::LinkRecord record(attribute);
    attribute->LoadValue(stream, record);
    EXPECT_EQ(attribute->Get().Get(), nullptr);
    // Only the test's own pointer still holds it.
    EXPECT_EQ(held->GetReferences(), 1);
}
