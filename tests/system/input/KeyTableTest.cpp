#include "system/input/KeyTable.h"

#include <gtest/gtest.h>

#include <set>

using Wm3::KeyTable;

TEST(KeyTableTest, LookupsFindTheFirstMatchingRow)
{
    struct Case
    {
        std::int32_t value;
        KeyTable::Column from;
        KeyTable::Column to;
        std::int32_t expected;
    };
    const Case cases[] = {
        // The first character key row is the letter A; character 0 first meets the
        // right arrow.
        {58, KeyTable::EngineKey, KeyTable::ScanCode, 30},
        {0, KeyTable::Character, KeyTable::EngineKey, 12},
        {205, KeyTable::ScanCode, KeyTable::EngineKey, 12},
        {57, KeyTable::ScanCode, KeyTable::VirtualKey, 32},
        {32, KeyTable::Character, KeyTable::EngineKey, 39},
        {87, KeyTable::ScanCode, KeyTable::EngineKey, 10},
        {123, KeyTable::VirtualKey, KeyTable::ScanCode, 88},
        {156, KeyTable::ScanCode, KeyTable::VirtualKey, 108},
        {44, KeyTable::ScanCode, KeyTable::Character, 'Z'},
        {'0', KeyTable::VirtualKey, KeyTable::ScanCode, 11},
        {'9', KeyTable::Character, KeyTable::ScanCode, 10},
        {97, KeyTable::VirtualKey, KeyTable::ScanCode, 79},
        {13, KeyTable::Character, KeyTable::EngineKey, 17},
        {40, KeyTable::EngineKey, KeyTable::ScanCode, 58},
        {'a', KeyTable::Character, KeyTable::EngineKey, -7},
        {22, KeyTable::EngineKey, KeyTable::ScanCode, -7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyTable::Lookup(c.value, c.from, c.to, -7), c.expected) << c.value << " " << c.from << "->" << c.to;
    }
}

TEST(KeyTableTest, EveryNamedKeyHasOneNameAndTheRestNone)
{
    std::set<std::string> names;
    int named = 0;
    for (std::int32_t key = -1; key <= 60; ++key)
    {
        if (const char* name = KeyTable::GetKeyName(key))
        {
            ++named;
            names.insert(name);
        }
    }
    EXPECT_EQ(named, 44);
    EXPECT_EQ(names.size(), 44u);
    EXPECT_STREQ(KeyTable::GetKeyName(19), "mouse_left");
    EXPECT_STREQ(KeyTable::GetKeyName(57), "num_comma");
    EXPECT_STREQ(KeyTable::GetKeyName(40), "caps_lock");
    for (std::int32_t key : {0, 11, 22, 23, 58})
    {
        EXPECT_EQ(KeyTable::GetKeyName(key), nullptr) << key;
    }
}
