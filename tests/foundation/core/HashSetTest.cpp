/*
 * Checks HashSet: duplicate inserts, bucket choice for String keys and for user hash functions,
 * and walking with GetFirst and GetNext. For the keys tried, HashFunction stays below the table
 * size even when the user hash returns values near 2^32.
 */
#include "foundation/core/HashSet.h"
#include "foundation/core/String.h"

#include "core/FixedHash.h"

#include <gtest/gtest.h>

#include <vector>

using Wm3::HashSet;
using Wm3::String;

using TestClasses::HashToFive;

namespace
{

// Adding keys from 256 up wraps the unsigned sum past 2^32 to small values, so the test covers
// both ends of the range.
std::uint32_t HashLarge(const int* key)
{
    return 0xFFFFFF00u + static_cast<std::uint32_t>(*key);
}

// Walks the set from GetFirst through GetNext until null.
std::vector<int> Keys(HashSet<int>& set)
{
    std::vector<int> keys;
    for (int* key = set.GetFirst(); key; key = set.GetNext())
    {
        keys.push_back(*key);
    }
    return keys;
}

}

TEST(HashSetTest, InsertTwiceKeepsOneEntry)
{
    HashSet<int> set(128);
    set.Insert(42);
    set.Insert(42);
    EXPECT_EQ(set.GetQuantity(), 1);
    EXPECT_TRUE(set.Exists(42));
    EXPECT_FALSE(set.Exists(43));
}

TEST(HashSetTest, StringKeysSpreadByTheirHash)
{
    const HashSet<String> set(256);
    const String key("abc");
    const HashSet<int> numbers(256);
    // A String key lands in the same bucket as the int equal to its ComputeHash value.
    EXPECT_EQ(set.HashFunction(key), numbers.HashFunction(static_cast<int>(key.ComputeHash())));
}

TEST(HashSetTest, UserHashIsTheBucketReducedIntoTheTable)
{
    HashSet<int> five(128);
    five.SetUserHashFunction(HashToFive);
    for (int key : {1, 2, 1000})
    {
        // A user hash value is used as the bucket directly; HashTable, by contrast, hashes it
        // again.
        EXPECT_EQ(five.HashFunction(key), 5);
    }

    HashSet<int> large(128);
    large.SetUserHashFunction(HashLarge);
    for (int key = 0; key < 300; ++key)
    {
        large.Insert(key);
        ASSERT_LT(large.HashFunction(key), 128);
    }
    EXPECT_EQ(large.GetQuantity(), 300);
    EXPECT_TRUE(large.Exists(299));
    EXPECT_TRUE(large.Remove(17));
    EXPECT_FALSE(large.Exists(17));
}

TEST(HashSetTest, IterationRemoveAndRemoveAll)
{
    HashSet<int> set(8);
    for (int key : {1, 2, 9, 0})
    {
        set.Insert(key);
    }
    // The order follows buckets, not insertion: 0 and 2 were inserted last yet come first.
    EXPECT_EQ(Keys(set), (std::vector<int>{0, 2, 9, 1}));
    EXPECT_TRUE(set.Remove(9));
    EXPECT_FALSE(set.Remove(9));
    EXPECT_EQ(Keys(set), (std::vector<int>{0, 2, 1}));

    set.RemoveAll();
    EXPECT_EQ(set.GetQuantity(), 0);
    EXPECT_EQ(set.GetFirst(), nullptr);
    EXPECT_FALSE(set.Exists(1));
}
