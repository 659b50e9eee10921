/*
 * Checks HashTable: the golden-ratio bucket rule, String keys hashed by their length, refusal of
 * keys already present, bucket-order iteration, and removal. The last test uses the type-erased
 * HashTableBase, which passes keys and values by address and names their types.
 */
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"

#include "core/FixedHash.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Wm3::HashTable;
using Wm3::HashTableBase;
using Wm3::String;

using TestClasses::HashToFive;

namespace
{

// GetFirst and GetNext write each entry's key through the pointer and return the address of its
// value.
std::vector<std::pair<int, int>> Entries(HashTable<int, int>& table)
{
    std::vector<std::pair<int, int>> entries;
    int key = 0;
    for (int* value = table.GetFirst(&key); value; value = table.GetNext(&key))
    {
        entries.emplace_back(key, *value);
    }
    return entries;
}

}

TEST(HashTableTest, BucketsFollowTheGoldenRatioRule)
{
    const HashTable<int, int> table(256);
    // A key is reduced modulo the table size and multiplied by the golden ratio, and the
    // fractional part is scaled to the size. For key 1, 0.618 * 256 = 158.2, which gives bucket
    // 158.
    EXPECT_EQ(table.HashFunction(0), 0);
    EXPECT_EQ(table.HashFunction(1), 158);
    EXPECT_EQ(table.HashFunction(257), 158) << "keys are reduced modulo the table size first";

    const HashTable<String, int> names(256);
    EXPECT_EQ(names.HashFunction(String("abc")), names.HashFunction(String("xyz")));
    // Keys of equal length share a bucket, so "abc" and "xyz" both land where key 3 does.
    EXPECT_EQ(names.HashFunction(String("abc")), table.HashFunction(3)) << "a String key hashes by its length";
}

TEST(HashTableTest, UserHashValueIsHashedAgain)
{
    HashTable<int, int> table(256);
    table.SetUserHashFunction(HashToFive);
    const HashTable<int, int> plain(256);
    // The user hash value 5 is fed through the golden-ratio step again, so key 77 lands where
    // plain key 5 does.
    EXPECT_EQ(table.HashFunction(77), plain.HashFunction(5));
}

TEST(HashTableTest, InsertRefusesPresentKeysAndFindAnswersTheStoredValue)
{
    HashTable<String, int> table(256);
    EXPECT_TRUE(table.Insert(String("abc"), 1));
    // The refused second Insert keeps the first value, as Find returning 1 shows.
    EXPECT_FALSE(table.Insert(String("abc"), 2));
    EXPECT_TRUE(table.Insert(String("xyz"), 3));
    EXPECT_EQ(table.GetQuantity(), 2);
    ASSERT_NE(table.Find(String("abc")), nullptr);
    EXPECT_EQ(*table.Find(String("abc")), 1);
    EXPECT_EQ(*table.Find(String("xyz")), 3);
    EXPECT_EQ(table.Find(String("abd")), nullptr);
}

TEST(HashTableTest, IterationRunsInBucketOrderNewestFirstWithinABucket)
{
    HashTable<int, int> table(8);
    // With 8 buckets: 0 -> 0, 2 -> 1, 1 -> 4, 9 -> 4 (9 mod 8 = 1).
    table.Insert(1, 10);
    table.Insert(2, 20);
    table.Insert(9, 90);
    table.Insert(0, 0);
    // Buckets 0 and 1 come first. Bucket 4 holds 9 and 1, and 9, inserted later, is returned ahead
    // of 1.
    EXPECT_EQ(Entries(table), (std::vector<std::pair<int, int>>{{0, 0}, {2, 20}, {9, 90}, {1, 10}}));
    // A walk that is already finished keeps returning null.
    EXPECT_EQ(table.GetNext(), nullptr) << "after the last entry";
}

TEST(HashTableTest, EmptyTableIteratesNothing)
{
    HashTable<int, int> table(8);
    EXPECT_EQ(table.GetFirst(), nullptr);
    EXPECT_EQ(table.GetNext(), nullptr);
    table.RemoveAll();
    EXPECT_EQ(table.GetQuantity(), 0);
}

TEST(HashTableTest, RemoveAndRemoveAllFreeEntries)
{
    // With length hashing, "bb" and "cc" share a bucket, so removing one must leave the other
    // findable.
    HashTable<String, int> table(4);
    for (const char* name : {"a", "bb", "cc", "ddd"})
    {
        table.Insert(String(name), 1);
    }
    EXPECT_TRUE(table.Remove(String("bb")));
    EXPECT_FALSE(table.Remove(String("bb")));
    EXPECT_EQ(table.Find(String("bb")), nullptr);
    EXPECT_NE(table.Find(String("cc")), nullptr);
    EXPECT_EQ(table.GetQuantity(), 3);

    table.RemoveAll();
    EXPECT_EQ(table.GetQuantity(), 0);
    EXPECT_EQ(table.Find(String("a")), nullptr);
    // After RemoveAll, a key that was there before can be inserted again.
    EXPECT_TRUE(table.Insert(String("a"), 2));
}

TEST(HashTableTest, InterfaceNamesKeyAndValueTypesAndFindsByAddress)
{
    HashTable<String, int> table(16);
    table.Insert(String("key"), 7);
    HashTableBase& base = table;
    EXPECT_STREQ(base.GetKeyTypeName(true), "Wm3.AttributeString");
    EXPECT_STREQ(base.GetKeyTypeName(false), "String");
    EXPECT_STREQ(base.GetValueTypeName(false), "Int");
    EXPECT_EQ(base.GetValueSize(), 4);
    EXPECT_EQ(base.GetQuantity(), 1);

    const String key("key");
    // FindValue takes the key by address and returns the same value address as the typed Find.
    EXPECT_EQ(base.FindValue(&key), table.Find(key));

    String found;
    // GetFirstValue copies the entry's key into found. With a single entry, the next call ends the
    // walk.
    int* value = static_cast<int*>(base.GetFirstValue(&found));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);
    EXPECT_STREQ(found.GetText(), "key");
    EXPECT_EQ(base.GetNextValue(nullptr), nullptr);

    HashTable<unsigned char, double> records(4);
    // Key types without an attribute name report "void".
    EXPECT_STREQ(static_cast<HashTableBase&>(records).GetKeyTypeName(true), "void");
}
